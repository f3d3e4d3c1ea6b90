// The plugin host with synthetic plugin records in headless Chromium: what it draws for each kind,
// how a run shows itself, automatic starts, and the guideline browser. Waits poll for states.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium } from '../support/chromium.mjs';
import { harnessRoutes } from '../support/harness.mjs';
import { frontendRoot, startServer } from '../support/static-server.mjs';

const KEY = 'paper.pdf:7';
const RESULTS = 'vt_doriv_plugin_results_v1';

let server;
let browser;

// The guideline browser's markup as the boot page has it.
async function guidesMarkup() {
  const index = await readFile(path.join(frontendRoot, 'index.html'), 'utf8');
  return index.slice(index.indexOf('<div id="guidesBackdrop"'), index.indexOf('<div id="runBackdrop"'));
}

before(async () => {
  const body = `<div id="summary" class="review-summary" hidden></div><div id="sections" class="plugins"></div><div id="guidelines" class="plugins"></div>
<div id="panel" class="results-body"></div>${await guidesMarkup()}`;
  server = await startServer(await harnessRoutes(body, 'test/e2e/checks-harness.js'));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A host of the named records; stored: the results map to start from.
async function hostPage(ids, { stored = {} } = {}) {
  const page = await browser.newPage();
  await page.goto(`${server.origin}/harness.html`);
  await page.waitForFunction(() => window.startHost !== undefined);
  const kept = await page.evaluate(([list, results, key]) => {
    localStorage.clear();
    localStorage.setItem(key, JSON.stringify(results));
    return window.startHost({ ids: list });
  }, [ids, stored, RESULTS]);
  return { page, kept };
}

// Each drawn section: [plugin, chip text and tone, body text, action tips, foot].
const sections = (page, where = '#sections') => page.evaluate((root) => [...document.querySelectorAll(`${root} > [data-plugin]`)].map((s) => {
  const chip = s.querySelector('.plugin-chip');
  return {
    id: s.dataset.plugin,
    chip: chip && !chip.hidden ? `${chip.textContent} ${[...chip.classList].find((c) => c.startsWith('chip-')) ?? ''}`.trim() : null,
    body: s.querySelector('.plugin-body')?.textContent.replace(/\s+/g, ' ').trim() ?? null,
    actions: [...s.querySelectorAll('.plugin-actions button')].map((b) => b.dataset.tip),
    foot: [...s.querySelectorAll('.plugin-foot:not([hidden]) button')].map((b) => `${b.textContent}${b.disabled ? ' (disabled)' : ''}`),
  };
}), where);

const section = async (page, id) => (await sections(page)).find((s) => s.id === id);

test('each kind of plugin draws its section; an invalid one is left out', async () => {
  const { page, kept } = await hostPage(
    ['invalid', 'instant', 'broken', 'badRender', 'feature', 'nothing', 'tab', 'manual', 'storedAuto', 'noRerun', 'progress', 'noted', 'container'],
    { stored: { [KEY]: { storedAuto: { n: 4 }, noRerun: { n: 5 } } } },
  );
  assert.equal(kept.includes('invalid'), false);
  assert.deepEqual(page.problems, ['console: check "invalid" left out: kind "gadget" is not one of instant, async, feature, tab, lookup']);
  await page.evaluate(() => window.host.render());
  assert.deepEqual(await sections(page), [
    { id: 'instant', chip: '3 found chip-ok', body: 'n=3', actions: [], foot: [] },
    { id: 'broken', chip: null, body: 'Render error: no text', actions: [], foot: [] },
    { id: 'badRender', chip: null, body: 'Render error: bad markup', actions: [], foot: [] },
    { id: 'feature', chip: null, body: 'mounted', actions: [], foot: [] },
    { id: 'manual', chip: 'not run chip-muted', body: 'See which ones and CONSORT before you run it. Run the Quality checks', actions: [], foot: [] },
    { id: 'storedAuto', chip: '4 found chip-ok', body: 'n=4', actions: ['Re-run this check'], foot: [] },
    { id: 'noRerun', chip: null, body: 'n=5', actions: [], foot: [] },
    { id: 'progress', chip: 'not run chip-muted', body: 'Reads every page slowly. Run the Long check checks', actions: [], foot: [] },
  ]);
  assert.deepEqual(await page.evaluate(() => ({
    bar: document.querySelector('[data-plugin="instant"] .plugin-bar').textContent,
    rerunIcon: document.querySelector('.plugin-rerun svg').getAttribute('class'),
    bare: document.querySelector('[data-plugin="feature"] .plugin-card').className,
    lede: document.querySelector('[data-plugin="feature"] .plugin-lede').textContent.trim(),
    // Links of a plugin with a guideline list open the browser; without one they are text.
    links: [...document.querySelectorAll('[data-plugin="manual"] .plugin-link')].map((b) => [b.textContent, b.dataset.guide, b.dataset.tip]),
    plainLinks: document.querySelectorAll('[data-plugin="progress"] .plugin-link').length,
    cards: [...document.querySelectorAll('#guidelines > .gl-card')].map((t) => [t.dataset.state, t.getAttribute('aria-label')]),
  })), {
    bar: '3 words',
    rerunIcon: 'bi bi-arrow-repeat',
    bare: 'plugin-card is-bare',
    lede: 'What the feature shows.',
    links: [['which ones', '', 'See which guidelines these are'], ['CONSORT', 'consort', 'Open the consort guideline']],
    plainLinks: 0,
    cards: [['idle', 'Extra: Not checked yet. Show the details']],
  });

  // Folding is kept per plugin; without a manuscript nothing is drawn.
  await page.click('[data-plugin="instant"] .plugin-title');
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('vt_doriv_plugins_collapsed_v2')).instant), true);
  await page.evaluate(() => window.host.render());
  assert.equal(await page.evaluate(() => document.querySelector('[data-plugin="instant"] .plugin-fold-body').hidden), true);
  await page.evaluate(() => {
    window.ctx = { pdfKey: '', docText: '' };
    window.host.render();
  });
  assert.deepEqual(await page.evaluate(() => [document.getElementById('sections').children.length, document.getElementById('guidelines').children.length]), [0, 0]);
  await page.close();
});

test('a run shows running, stopping and paused; a failed run says so; a finished one is stored', async () => {
  const { page } = await hostPage(['manual', 'progress']);
  await page.evaluate(() => window.host.render());
  await page.click('[data-plugin="manual"] .plugin-run');
  assert.deepEqual(await section(page, 'manual'), { id: 'manual', chip: 'running… chip-info', body: 'See which ones and CONSORT before you run it. Run the Quality checks', actions: ['Stop the analysis'], foot: [] });
  await page.evaluate(() => {
    window.runs.manual.opts.onUpdate({ n: 1 });
    window.runs.manual.opts.onStatus('Section 2 of 5');
  });
  assert.deepEqual([(await section(page, 'manual')).chip, (await section(page, 'manual')).body], ['Section 2 of 5 chip-info', 'n=1']);
  await page.click('[data-plugin="manual"] .plugin-pause');
  assert.equal((await section(page, 'manual')).chip, 'stopping… chip-muted');
  assert.equal(await page.evaluate(() => window.runs.manual.opts.signal.aborted), true);
  await page.evaluate(() => window.runs.manual.resolve({ n: 1 }));
  await page.waitForFunction(() => document.querySelector('[data-plugin="manual"] .plugin-chip').textContent === 'paused');
  assert.equal((await section(page, 'manual')).body, 'See which ones and CONSORT before you run it. Run the Quality checks');
  assert.equal(await page.evaluate(() => window.host.storedResult('manual')), null, 'a paused run is not stored');

  await page.click('[data-plugin="manual"] .plugin-run');
  await page.evaluate(() => window.runs.manual.reject(new Error('the model went away')));
  await page.waitForFunction(() => document.querySelector('[data-plugin="manual"] .plugin-chip').textContent === 'failed');
  assert.equal((await section(page, 'manual')).chip, 'failed chip-error');

  await page.click('[data-plugin="manual"] .plugin-run');
  await page.evaluate(() => window.host.render()); // a redraw mid-run keeps the run's marks
  assert.equal((await section(page, 'manual')).chip, 'running… chip-info');
  await page.evaluate(() => window.runs.manual.resolve({ n: 9, bad: ['Item 4 not met'] }));
  await page.waitForFunction(() => document.querySelector('[data-plugin="manual"] .plugin-chip').textContent === '9 found');
  assert.deepEqual(await section(page, 'manual'), { id: 'manual', chip: '9 found chip-ok', body: 'n=9', actions: ['Re-run this check'], foot: [] });
  assert.deepEqual(await page.evaluate((key) => JSON.parse(localStorage.getItem('vt_doriv_plugin_results_v1'))[key], KEY), { manual: { n: 9, bad: ['Item 4 not met'] } });
  assert.deepEqual(await page.evaluate(() => window.host.collectIssues()), [{ title: 'Quality guidelines', items: ['Item 4 not met'] }]);

  // With its own progress, a run gets a footer Pause in place of the chip and the action.
  await page.click('[data-plugin="progress"] .plugin-run');
  assert.deepEqual(await section(page, 'progress'), { id: 'progress', chip: null, body: 'Reads every page slowly. Run the Long check checks', actions: [], foot: ['Pause'] });
  assert.equal(await page.evaluate(() => document.querySelector('.plugin-foot button').dataset.tip), 'Stop the check; what it has read so far is kept until you run it again');
  await page.evaluate(() => window.runs.progress.opts.onStatus('ignored'));
  await page.click('[data-plugin="progress"] .plugin-foot button');
  assert.deepEqual((await section(page, 'progress')).foot, ['Stopping… (disabled)']);
  await page.evaluate(() => window.runs.progress.resolve(null));
  await page.waitForFunction(() => document.querySelector('[data-plugin="progress"] .plugin-chip').textContent === 'paused');
  assert.deepEqual((await section(page, 'progress')).foot, []);
  await page.close();
});

test('switching a plugin on starts each self-running plugin without a stored result; switching off starts none', async () => {
  const { page } = await hostPage(['auto', 'storedAuto', 'manual', 'instant'], { stored: { [KEY]: { storedAuto: { n: 4 } } } });
  await page.evaluate(() => window.host.render());
  const started = () => page.evaluate(() => Object.keys(window.runs).sort());
  assert.deepEqual(await started(), [], 'a plain redraw starts nothing');
  assert.equal((await section(page, 'auto')).chip, 'not run chip-muted');
  await page.evaluate(() => window.host.setEnabled('instant', false));
  assert.deepEqual(await started(), []);
  assert.equal(await section(page, 'instant'), undefined);
  await page.evaluate(() => window.host.setEnabled('instant', true));
  assert.deepEqual(await started(), ['auto']);
  assert.equal((await section(page, 'auto')).chip, 'running… chip-info');
  // The run goes on while the manuscript changes; its result belongs to the one it read.
  await page.evaluate(() => {
    window.ctx = { pdfKey: 'other.pdf:9', docText: '' };
    window.host.render();
    window.runs.auto.resolve({ n: 2 });
  });
  await page.waitForFunction((key) => JSON.parse(localStorage.getItem('vt_doriv_plugin_results_v1'))[key]?.auto !== undefined, KEY);
  assert.equal((await section(page, 'auto')).chip, 'not run chip-muted');
  await page.close();
});

test('a guideline container is a card that opens its dashboard; an elsewhere plugin is a record', async () => {
  const { page } = await hostPage(['container', 'noted', 'silent', 'instant']);
  await page.evaluate(() => window.host.render());
  await page.click('.gl-card[data-plugin="container"]');
  await page.focus('.gl-card[data-plugin="container"]');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Space');
  assert.deepEqual(await page.evaluate(() => window.opened), ['Extra GUIDELINES', 'Extra GUIDELINES', 'Extra GUIDELINES']);
  assert.deepEqual(await page.evaluate(() => {
    const record = window.host.record('noted');
    record.open();
    return [record.note, window.openedRecord, window.host.record('silent'), window.host.record('instant'),
      document.querySelector('[data-plugin="noted"]')];
  }), ['2 for the author', { left: 2 }, null, null, null]);
  // refresh recomputes an instant plugin in place.
  await page.evaluate(() => {
    window.ctx = { ...window.ctx, docText: 'one two three four five' };
    window.host.refresh('instant');
  });
  assert.equal((await section(page, 'instant')).body, 'n=5');
  await page.close();
});

// The card, the summary and the open dashboard of a guideline container, as its run goes on.
const guidelineState = (page) => page.evaluate(() => {
  const card = document.querySelector('.gl-card[data-plugin="container"]');
  const text = (el) => el?.textContent.replace(/\s+/g, ' ').trim() ?? null;
  return {
    card: [card.dataset.state, text(card.querySelector('.gl-figure')), text(card.querySelector('.gl-card-note')), text(card.querySelector('.gl-ring-num'))],
    summary: text(document.querySelector('#summary .gl-sum-title')),
    dash: text(document.querySelector('#panel .gl-intro-text, #panel .gl-hero-sub, #panel .au-verdict')),
    button: text(document.querySelector('#panel .gl-run, #panel .gl-pause, #panel .gl-rerun')),
  };
});

test('a check paused before its first section keeps no result: its card and dashboard say Paused', async () => {
  const { page } = await hostPage(['container']);
  await page.evaluate(() => {
    window.host.render();
    window.host.openPanel('container');
    window.lastView.build(document.getElementById('panel'), { openSubView: () => {} });
  });
  assert.deepEqual(await guidelineState(page), {
    card: ['idle', 'Not checked yet', 'Open to see what it checks, and run it', ''], summary: 'Not checked yet',
    dash: 'What else it checks', button: 'Run the Extra checks',
  });
  await page.click('#panel .gl-run');
  assert.deepEqual((await guidelineState(page)).card, ['running', 'Checking…', 'Starting…', '']);
  assert.equal((await guidelineState(page)).dash, 'Starting…');
  await page.evaluate(() => window.runs.container.opts.onUpdate({
    guides: [{ name: 'CONSORT', sections: [{ section: 'Methods', total: 4, items: null }] }], progress: { started: Date.now(), done: 0, total: 1 },
  }));
  assert.deepEqual(await guidelineState(page), {
    card: ['running', 'Checking…', '0 of 4 items · less than a minute left', '0%'], summary: 'Checking the guidelines…',
    dash: '0 of 4 items · less than a minute left', button: 'Pause',
  });
  assert.match(await page.textContent('#summary .gl-sum-meta'), /^0 of 1 check runExtra: checking · less than a minute left$/);
  await page.click('#panel .gl-pause');
  assert.deepEqual(await page.evaluate(() => [window.runs.container.opts.signal.aborted, document.querySelector('.gl-pause').disabled]), [true, true]);
  assert.equal((await guidelineState(page)).button, 'Stopping…');
  await page.evaluate(() => window.runs.container.resolve({ guides: [{ name: 'CONSORT', sections: [{ section: 'Methods', total: 4, items: null }] }] }));
  await page.waitForFunction(() => document.querySelector('.gl-card').dataset.state === 'idle');
  assert.deepEqual(await guidelineState(page), {
    card: ['idle', 'Paused', 'Open to run it again', ''], summary: 'Not checked yet',
    dash: 'Paused before it finished. What else it checks', button: 'Run it again',
  });
  assert.equal(await page.evaluate(() => window.host.storedResult('container')), null);

  // Run again to the end: the card, the summary and the dashboard show the outcome.
  await page.click('#panel .gl-run');
  const items = [{ item_id: 'M1', status: 'no' }, { item_id: 'M2', status: 'yes' }, { item_id: 'M3', status: 'unclear' }, { item_id: 'M4', status: 'na' }];
  await page.evaluate((list) => window.runs.container.resolve({ guides: [{ name: 'CONSORT', sections: [{ section: 'Methods', total: 4, items: list }] }] }), items);
  await page.waitForFunction(() => document.querySelector('.gl-card').dataset.state === 'done');
  assert.deepEqual(await guidelineState(page), {
    card: ['done', '1 not met', '1 unclear · 1 met · 1 not applicable', '4'], summary: '2 items to review', dash: '', button: null,
  });
  await page.close();
});

const browserState = (page) => page.evaluate(() => ({
  open: !document.getElementById('guidesModal').hidden,
  title: document.getElementById('guidesPaneTitle').textContent,
  facets: [...document.querySelectorAll('.guides-facet')].map((f) => [f.textContent.trim(), f.getAttribute('aria-pressed')]),
  body: document.querySelector('.guides-loading, .guides-failed')?.textContent ?? null,
  search: { disabled: document.getElementById('guidesSearch').disabled, focused: document.activeElement.id === 'guidesSearch' },
  heads: [...document.querySelectorAll('.ga-head')].map((h) => (h.hidden ? null : h.textContent)),
  items: [...document.querySelectorAll('.ga-item:not([hidden])')].map((i) => i.textContent.split(' ')[0]),
  none: document.querySelector('.guides-none')?.textContent ?? null,
}));

test('the guideline browser: loading, the list, the search and Escape', async () => {
  const { page } = await hostPage(['manual', 'container']);
  await page.evaluate(() => { window.host.openGuidesModal('container'); });
  let seen = await browserState(page);
  assert.deepEqual([seen.open, seen.title, seen.facets, seen.body, seen.search.disabled], [
    true, 'Extra GUIDELINES', [['Quality guidelines', 'false'], ['Extra', 'true']], 'loading…', true,
  ]);
  await page.evaluate(() => window.builds[0].release());
  seen = await browserState(page);
  assert.deepEqual([seen.body, seen.search, seen.heads, seen.items.length], [
    null, { disabled: false, focused: true }, ['Matched this manuscript (2)', 'In this container (3)'], 5,
  ]);
  // [query, headings, entries shown, no-match line]
  const searches = [
    ['Trial', ['Matched this manuscript (2 of 2)', null], ['CONSORT', 'SPIRIT'], null],
    ['  trial   PROTOCOLS ', ['Matched this manuscript (1 of 2)', null], ['SPIRIT'], null],
    ['s', ['Matched this manuscript (2 of 2)', 'In this container (3 of 3)'], ['CONSORT', 'SPIRIT', 'STROBE', 'PRISMA', 'CARE'], null],
    ['zebra trials', [null, null], [], 'No guideline here matches “zebra trials”.'],
    ['', ['Matched this manuscript (2)', 'In this container (3)'], ['CONSORT', 'SPIRIT', 'STROBE', 'PRISMA', 'CARE'], null],
  ];
  for (const [query, heads, items, none] of searches) {
    await page.fill('#guidesSearch', query);
    seen = await browserState(page);
    assert.deepEqual([seen.heads, seen.items, seen.none], [heads, items, none], query);
  }
  await page.keyboard.press('Escape');
  assert.equal((await browserState(page)).open, false);

  // Opened on a guideline: its sheet shows at once; Escape closes the sheet, then the browser.
  await page.evaluate(() => { window.host.openGuidesModal('container', 'CONSORT'); });
  await page.evaluate(() => window.builds[1].release());
  assert.equal(await page.evaluate(() => window.builds[1].guide), 'CONSORT');
  assert.deepEqual((await browserState(page)).search.focused, false);
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('guidesModal').classList.contains('has-detail'), !document.getElementById('guidesModal').hidden]), [false, true]);
  await page.keyboard.press('Escape');
  assert.equal((await browserState(page)).open, false);

  // Another container by its facet; its build fails. One that lists nothing disables the search.
  await page.evaluate(() => { window.host.openGuidesModal('container'); });
  await page.click('.guides-facet:first-child');
  await page.evaluate(() => window.builds.at(-1).fail());
  await page.waitForFunction(() => document.querySelector('.guides-failed') !== null);
  seen = await browserState(page);
  assert.deepEqual([seen.title, seen.body, seen.search.disabled], ['Quality guidelines', 'Could not load this container’s guidelines.', true]);
  await page.evaluate(() => window.builds[2].release()); // the first container's build, overtaken
  assert.equal((await browserState(page)).body, 'Could not load this container’s guidelines.');
  await page.click('.guides-facet:last-child');
  await page.evaluate(() => window.builds.at(-1).releaseEmpty());
  await page.waitForFunction(() => document.querySelector('.guides-loading') === null);
  assert.equal((await browserState(page)).search.disabled, true);
  await page.close();
});
