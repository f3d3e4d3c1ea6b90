import assert from 'node:assert/strict';
import { test } from 'node:test';
import { appendHtml, escapeHtml, html, raw, SafeHtml, setHtml } from '../../src/html.js';
import { spinner } from '../../src/spinner.js';

test('escapeHtml writes the five entities and empties null and undefined', () => {
  assert.equal(escapeHtml(`<a href="x">Tom & Jerry's</a>`), '&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;');
  assert.equal(escapeHtml(null), '');
  assert.equal(escapeHtml(undefined), '');
  assert.equal(escapeHtml(0), '0');
});

test('html turns each kind of value into markup', () => {
  const cases = [
    ['a less-than sign is escaped', html`<b>${'1 < 2'}</b>`, '<b>1 &lt; 2</b>'],
    ['null, undefined and false give nothing', html`[${null}${undefined}${false}]`, '[]'],
    ['true and 0 print as text', html`${true} ${0}`, 'true 0'],
    ['a nested result is not escaped again', html`<p>${html`<i>${'&'}</i>`}</p>`, '<p><i>&amp;</i></p>'],
    ['an array joins without separator', html`<ul>${['a<', 'b'].map((x) => html`<li>${x}</li>`)}</ul>`,
      '<ul><li>a&lt;</li><li>b</li></ul>'],
    ['nested arrays and plain strings in arrays', html`${[['<x>'], [raw('<y>')], null]}`, '&lt;x&gt;<y>'],
    ['raw keeps app markup; null gives nothing', html`${raw('<hr>')}${raw(null)}`, '<hr>'],
  ];
  for (const [what, got, want] of cases) {
    assert.ok(got instanceof SafeHtml, what);
    assert.equal(String(got), want, what);
  }
});

test('setHtml and appendHtml accept only safe markup and leave the element alone otherwise', () => {
  const calls = [];
  const el = { innerHTML: 'before', insertAdjacentHTML: (where, text) => calls.push([where, text]) };
  assert.throws(() => setHtml(el, '<b>x</b>'), {
    name: 'TypeError',
    message: 'setHtml takes html`…` (or raw() for markup the app wrote)',
  });
  assert.throws(() => appendHtml(el, '<b>x</b>'), {
    name: 'TypeError',
    message: 'appendHtml takes html`…` (or raw() for markup the app wrote)',
  });
  assert.equal(el.innerHTML, 'before');
  assert.deepEqual(calls, []);

  setHtml(el, html`<b>${'<'}</b>`);
  assert.equal(el.innerHTML, '<b>&lt;</b>');
  appendHtml(el, raw('<i></i>'));
  appendHtml(el, raw('<u></u>'), 'afterbegin');
  assert.deepEqual(calls, [['beforeend', '<i></i>'], ['afterbegin', '<u></u>']]);
});

test('spinner takes its phase from the monotonic clock', (t) => {
  const cases = [[1234.6, '-535ms'], [700, '0ms'], [699.4, '-699ms'], [0, '0ms']];
  for (const [now, delay] of cases) {
    t.mock.method(performance, 'now', () => now);
    assert.equal(String(spinner()), `<span class="chat-spinner" aria-hidden="true" style="animation-delay: ${delay}"></span>`);
    t.mock.restoreAll();
  }
  t.mock.method(performance, 'now', () => 10);
  assert.match(String(spinner('x"y')), /^<span class="chat-spinner x&quot;y"/);
});
