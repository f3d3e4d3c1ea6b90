// The real window's first run: the model stand-in has no model and hands both out slowly, so
// the page shows the splash, then the set-up card following the download to ready, then the
// welcome card. A dropped PDF fills the contents while the progress card shows its stages; back
// in the library its row can be removed, with its library folder.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/article-2col.pdf');
// The download starts with the application, before the page is there: it lasts 40 s, so that
// even a loaded machine's slow start leaves the page most of it to show.
const suite = realWindowSuite({ models: [], pull: { '*': { total: 400_000_000, steps: 40, delay_ms: 500 } } });

// What the contents pane showed while the run went on: live entries, and the card's stage rows.
function watchContents() {
  window.__seen = { live: 0, stages: {} };
  new MutationObserver(() => {
    window.__seen.live = Math.max(window.__seen.live, document.querySelectorAll('#toc .toc-live').length);
    for (const row of document.querySelectorAll('#tocStatus .task-row')) {
      (window.__seen.stages[row.dataset.stage] ??= new Set()).add(row.dataset.state);
    }
  }).observe(document.getElementById('workspace'), { childList: true, subtree: true });
  return true;
}

test('set-up card, welcome, a dropped PDF in the contents and the library, then its removal', { skip: suite.skip }, async () => {
  const { win } = suite;
  const line = await win.waitFor(() => {
    const text = document.querySelector('#setupTasks [data-state="run"] .ss-line')?.textContent ?? '';
    return / of .* · .* left$/.test(text) ? text : null;
  }, { what: 'the set-up card to show the download with its time left' });
  assert.match(line, /^\d+ MB of \d+(\.\d)? GB · (less than a minute|about \d+ min) left$/);
  assert.deepEqual(await win.evaluate(() => [document.getElementById('pickBtn').disabled, document.body.classList.contains('is-setting-up')]), [true, true]);

  await win.waitFor(() => window.__vtShell.views.setup.isReady(), { what: 'the set-up to end', timeout: 180_000 });
  await win.waitFor(() => document.getElementById('setupCard').hidden && !document.getElementById('welcomeCard').hidden, { what: 'the welcome card' });
  assert.deepEqual(await win.evaluate(() => {
    const splash = document.getElementById('splash');
    return {
      splash: [splash.hidden, splash.classList.contains('is-hiding')],
      pick: document.getElementById('pickBtn').disabled,
      body: [...document.body.classList].filter((c) => c.startsWith('is-')),
      welcomed: localStorage.getItem('vantorel.welcomed'),
    };
  }), { splash: [true, true], pick: false, body: ['is-welcome'], welcomed: null });

  await win.evaluate(watchContents);
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  const seen = await win.evaluate(() => ({
    live: window.__seen.live > 0,
    stages: Object.fromEntries(Object.entries(window.__seen.stages).map(([id, states]) => [id, [...states].sort()])),
    first: document.querySelector('#toc > li .toc-label')?.textContent,
    tree: document.querySelectorAll('#toc .toc-node:not(.toc-live)').length > 1,
    welcomed: localStorage.getItem('vantorel.welcomed'),
  }));
  assert.equal(seen.live, true, 'the contents grew live');
  assert.deepEqual(Object.keys(seen.stages).sort(), ['authors', 'render', 'sections', 'structure']);
  for (const states of Object.values(seen.stages)) assert.ok(states.includes('done') || states.includes('running'), JSON.stringify(seen.stages));
  assert.deepEqual([seen.first, seen.tree, seen.welcomed], ['Title', true, '1']);

  await win.click('#newBtn');
  const row = await win.waitFor((k) => {
    const tr = document.querySelector(`#libRows tr.lib-row[data-key="${k}"]`);
    return tr && {
      title: tr.querySelector('.lib-name').textContent,
      date: tr.querySelector('.lib-date').textContent,
      review: tr.querySelector('.lib-count').textContent,
      stored: window.__vtShell.library.getRecord(k).title || window.__vtShell.library.getRecord(k).name,
    };
  }, { args: [key], what: 'the library row' });
  // One thing to review: the funding line's "(grant NF-2041)" names no reference entry.
  assert.deepEqual(row, { title: row.stored, date: 'a few seconds ago', review: '1', stored: row.stored });
  assert.deepEqual(await win.libraryEntries(), [['analysis.json', 'doc.pdf', 'doc.sha256']]);

  await win.click(`#libRows tr.lib-row[data-key="${key}"] .lib-more`);
  assert.equal(await win.evaluate(() => document.querySelector('.lib-menu [data-item="3"]').textContent), 'Remove from library…');
  await win.click('.lib-menu [data-item="3"]');
  await win.click('.confirm-go');
  await win.waitFor(() => document.querySelectorAll('#libRows tr.lib-row').length === 0 && !document.getElementById('dropzone').hidden,
    { what: 'the row to go' });
  await win.waitFor(async () => (await window.vtBridge.invoke('library_load_all')).length === 0, { what: 'the stored record to go' });
  assert.deepEqual(await win.libraryEntries(), []);
});
