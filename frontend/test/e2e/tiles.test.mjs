// The count tiles, the review summary and the results panel on the mock core in headless
// Chromium, with library records made for each case; and the panel's building blocks on a bare page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchChromium } from '../support/chromium.mjs';
import { harnessRoutes } from '../support/harness.mjs';
import { libraryStorage, openFromLibrary, shellPagesSuite } from '../support/shell-page.mjs';
import { startServer } from '../support/static-server.mjs';

const suite = shellPagesSuite();
const wait = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 });

const usage = (fields) => ({ defined: [], referenced: [], definedNotReferenced: [], referencedNotDefined: [], mentions: {}, ...fields });
const mention = (snippet, page) => ({ snippet, page, l: 0.1, t: 0.5, w: 0.8, h: 0.02 });

const ABSTRACT = 'Background: Light in the evening delays the body clock. Methods: Sleep onset was measured by wrist actigraphy '
  + 'and salivary melatonin was sampled hourly. Results: Bright light delayed sleep.';

function record(pdfKey, { counts = {}, crosscheck = {}, article = {}, title = 'Electroporation of prostate cancer' } = {}) {
  return {
    pdfKey,
    name: pdfKey.slice(0, pdfKey.lastIndexOf(':')),
    size: Number(pdfKey.slice(pdfKey.lastIndexOf(':') + 1)),
    analyzedAt: 1_700_000_000_000,
    title,
    sections: [{ label: 'Introduction', page: 1, level: 1 }, { label: 'Methods', page: 2, level: 1 }],
    counts: {
      title, abstractWords: 320, bodyWords: 2000, references: 2, displayItems: 4, tables: 0, figures: 3, authors: 2,
      authorsPending: false, pagesRead: 3, pagesTotal: 3, abstractText: ABSTRACT,
      bodyText: 'Introduction Some text here. Methods More text there.',
      tiles: { authors: { state: 'needs_review', reason: 'authors.readers-disagree', note: 'The readings differ.' } },
      ...counts,
    },
    crosscheck: {
      references: { available: true, uncited: [], citationsWithoutMatch: 0, references: [] },
      figures: usage(), tables: usage(), authors: { available: true, verified: false, authors: [], affiliations: [] }, invariants: [],
      ...crosscheck,
    },
    article: { abstractParagraphs: [ABSTRACT], sections: [{ head: 'Introduction', paragraphs: ['Some text here.'] }], ...article },
    docText: `${title}\n\n${ABSTRACT}`,
  };
}

// Figures 1-3 captioned, 2 never mentioned, 4 mentioned without a caption.
const FIGURES = usage({
  defined: [1, 2, 3], referenced: [1, 3, 4], definedNotReferenced: [2], referencedNotDefined: [4],
  mentions: { 1: [mention('as Figure 1 shows', 2)], 3: [mention('see Figure 3', 2), mention('and Figure 3 again', 3)], 4: [mention('in Figure 4', 3)] },
});

// Every animation started on the page, as [class, duration], so that a test need not catch it running.
function logAnimations() {
  window.__animations = [];
  const animate = Element.prototype.animate;
  Element.prototype.animate = function logged(frames, options) {
    window.__animations.push([String(this.className?.baseVal ?? this.className), typeof options === 'number' ? options : options?.duration]);
    return animate.call(this, frames, options);
  };
}

async function openRecord(records, { storage = {}, reducedMotion = 'no-preference', query = '' } = {}) {
  const page = await suite.pages.open({ storage: { ...libraryStorage(...records), ...storage }, query, init: logAnimations });
  await page.emulateMedia({ reducedMotion });
  await openFromLibrary(page, records[0].pdfKey);
  await wait(page, () => document.querySelectorAll('#counts .count-tile').length > 0);
  return page;
}

const tiles = (page) => page.evaluate(() => [...document.querySelectorAll('#counts .count-tile')].map((t) => ({
  key: t.dataset.key,
  cls: t.className,
  value: t.querySelector('.count-value').textContent,
  badge: t.querySelector('.count-badge').hidden ? '' : t.querySelector('.count-badge').textContent,
  bar: [...t.querySelectorAll('.count-bar > span')].map((s) => s.style.width),
  issues: t.dataset.issues ?? null,
  tip: t.dataset.tip,
})));

const panelText = (page) => page.evaluate(() => ({
  title: document.getElementById('resultsTitle').textContent,
  body: document.getElementById('resultsBody').innerText,
  back: !document.getElementById('resultsBack').hidden,
  open: document.getElementById('resultsPanel').classList.contains('open'),
}));

const finishMotion = (page) => page.evaluate(() => document.getAnimations()
  .filter((a) => a.effect.getTiming().iterations !== Infinity).forEach((a) => a.finish()));

// The panel lies over the right pane: it is closed before the summary is used again.
async function closePanel(page) {
  await page.keyboard.press('Escape');
  await wait(page, () => document.getElementById('resultsPanel').hidden);
}

// The durations of the animations started since the last call.
const durations = (page, cls = '') => page.evaluate((part) => window.__animations.splice(0)
  .filter(([name]) => name.includes(part)).map(([, ms]) => ms), cls);

test('abstract 320 over the default limit', async () => {
  const page = await openRecord([record('over.pdf:11')]);
  const drawn = await tiles(page);
  assert.deepEqual(drawn.map((t) => t.key), ['authors', 'affiliations', 'abstract', 'body', 'references', 'keywords', 'tables', 'figures']);
  const abstract = drawn.find((t) => t.key === 'abstract');
  assert.match(abstract.cls, /\bover\b/);
  await wait(page, () => document.querySelector('.count-tile[data-key="abstract"] .count-fill').style.width === '93.75%');
  assert.deepEqual((await tiles(page)).find((t) => t.key === 'abstract').bar, ['93.75%', '0%', '6.25%']);
  assert.equal(abstract.tip, 'Abstract · 320 words · 20 over the limit of 300');
  const authors = drawn.find((t) => t.key === 'authors');
  assert.deepEqual([authors.badge, /tentative/.test(authors.cls)], ['', true], 'a tentative needs_review tile shows no check');
  const keywords = drawn.find((t) => t.key === 'keywords');
  assert.deepEqual([keywords.value, keywords.badge, /unavailable/.test(keywords.cls)], ['—', 'not read', true]);

  // The same counts drawn again do not animate; a new manuscript fades its values in.
  const valueFades = () => durations(page, 'count-value');
  await valueFades();
  await page.evaluate(() => window.__vtShell.views.results.refreshCounts());
  assert.deepEqual(await valueFades(), []);
  await page.evaluate(() => {
    const { views, library, state } = window.__vtShell;
    views.results.clearSummary();
    views.results.renderCounts(library.getRecord(state.openKey).counts);
  });
  const fades = await valueFades();
  assert.ok(fades.length === 8 && fades.every((d) => d === 320), JSON.stringify(fades));

  // Each tile shows only while its feature is on.
  await page.evaluate(() => window.__vtShell.views.host.setEnabled('tile-tables', false));
  assert.deepEqual((await tiles(page)).map((t) => t.key).includes('tables'), false);

  // The pane's header carries the limit; its limit section opens the limit view.
  await page.click('.count-tile[data-key="abstract"]');
  await wait(page, () => document.querySelector('#resultsBody .au-sec-limit'));
  const limit = await page.evaluate(() => document.querySelector('#resultsBody .au-sec-limit').getAttribute('aria-label'));
  assert.equal(limit, 'Word count: 320 words · 20 over the usual limit of 300. View details');
  await page.click('#resultsBody .au-sec-limit');
  await wait(page, () => document.getElementById('resultsTitle').textContent === 'Word count');
  await page.fill('#resultsBody .len-number', '400');
  await page.dispatchEvent('#resultsBody .len-number', 'change');
  assert.equal(await page.evaluate(() => localStorage.getItem('vt_doriv_limits_v1')), '{"abstract":400}');
  assert.match(await page.textContent('#resultsBody .len-verdict'), /320 words · within your limit of 400/);
  assert.deepEqual(await page.evaluate(() => document.querySelector('#resultsBody .len-mark small').textContent), 'limit 400');
  await wait(page, () => !document.querySelector('.count-tile[data-key="abstract"]').classList.contains('over'));
  await page.click('#resultsBody .len-reset');
  assert.equal(await page.evaluate(() => localStorage.getItem('vt_doriv_limits_v1')), null);
  assert.equal(await page.isHidden('#resultsBody .len-reset'), true);
  const ranges = await page.evaluate(() => {
    const s = document.querySelector('#resultsBody .len-slider');
    const n = document.querySelector('#resultsBody .len-number');
    return [s.min, s.max, s.step, n.min, n.max];
  });
  assert.deepEqual(ranges, ['100', '500', '10', '1', '9999']);
  await page.close();
});

test('the summary: its chips, their targets and the issue views', async () => {
  const page = await openRecord([record('issues.pdf:12', {
    crosscheck: {
      figures: FIGURES,
      references: { available: true, uncited: [2], citationsWithoutMatch: 3, references: [] },
      invariants: [{ id: 'figures.order', message: 'Figure 3 — is first mentioned before Figure 2' }],
      authors: { available: true, verified: true, authors: [{ name: 'Ada Rowe', affiliations: [] }], affiliations: [] },
    },
    counts: { tables: 0, references: 70 },
  }), record('clear.pdf:13', { counts: { abstractWords: 200, figures: 1 } })]);
  const summary = await page.evaluate(() => ({
    title: document.querySelector('#reviewSummary .rs-title').textContent,
    chips: [...document.querySelectorAll('#reviewSummary .rs-chip')].map((c) => [c.dataset.kind, c.dataset.tone, c.textContent, c.dataset.tip]),
    pages: document.querySelector('#reviewSummary .rs-pages').textContent,
  }));
  assert.equal(summary.title, '8 things to review');
  assert.deepEqual(summary.chips.map((c) => c.slice(0, 3)), [
    ['limits', 'warn', 'Over limit2'], ['authors', 'info', 'Authors1'], ['citations', 'danger', 'Citations2'], ['display', 'blue', 'Figures & tables2'], ['numbering', 'neutral', 'Numbering1'],
  ]);
  assert.equal(summary.chips[2][3], 'Reference [2] is never cited in the text\n3 in-text citations have no matching reference entry');
  assert.equal(summary.pages, '3 of 3 pages read');
  assert.equal((await tiles(page)).find((t) => t.key === 'figures').issues, '2');

  // The limits view lists the tiles over their limits; an item opens the tile's pane.
  await page.click('#reviewSummary .rs-chip[data-kind="limits"]');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Over limit'));
  const limits = await panelText(page);
  assert.match(limits.body, /^Counts above the soft limits a desk editor checks first: an abstract of 300 words, an article of 3,500 words, 60 references, 4 tables, 4 figures and 6 keywords\./);
  assert.match(limits.body, /Abstract\n320 words · 20 over the limit of 300/);
  assert.match(limits.body, /References\n70 references · 10 over the limit of 60/);
  await page.click('#resultsBody .iv-item[data-tip="See the list"]');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('References'));

  // Figures & tables: straight to the mentions, with the never-mentioned facet chosen.
  await closePanel(page);
  await page.click('#reviewSummary .rs-chip[data-kind="display"]');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Mentions in the text'));
  const mentions = await page.evaluate(() => ({
    toggle: document.querySelector('#resultsBody .of-toggle').textContent.trim(),
    rows: [...document.querySelectorAll('#resultsBody .pick-item')].map((r) => [r.querySelector('.pick-name').textContent, r.hidden]),
    verdict: document.querySelector('#resultsBody .au-verdict').textContent,
  }));
  assert.deepEqual(mentions, {
    toggle: 'Never mentioned (1)',
    rows: [['Figure 1', true], ['Figure 2', false], ['Figure 3', true]],
    verdict: 'Figure 2 is never mentioned in the text',
  });
  // Authors: the explanation, the items split at their dash, and the closing button.
  await closePanel(page);
  await page.click('#reviewSummary .rs-chip[data-kind="authors"]');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Authors'));
  const authors = await panelText(page);
  assert.match(authors.body, /^Authors listed without an affiliation, and affiliations no author points to\./);
  assert.match(authors.body, /Ada Rowe\nno affiliation listed/);
  assert.match(authors.body, /See all authors & affiliations$/);

  // Numbering opens its explanation with the items split.
  await closePanel(page);
  await page.click('#reviewSummary .rs-chip[data-kind="numbering"]');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Numbering'));
  const numbering = await panelText(page);
  assert.match(numbering.body, /^Places where the manuscript’s own numbering contradicts itself/);
  assert.match(numbering.body, /Figure 3\nis first mentioned before Figure 2/);
  assert.match(numbering.body, /Open Reports/);

  await closePanel(page);
  await page.click('#newBtn');
  await openFromLibrary(page, 'clear.pdf:13');
  await wait(page, () => document.querySelector('#reviewSummary .rs-title')?.textContent === 'Nothing to review');
  assert.equal(await page.textContent('#reviewSummary .rs-clear'), 'No length, citation, figure or numbering issues were found.');
  assert.equal(await page.evaluate(() => document.getElementById('reviewSummary').classList.contains('is-clear')), true);
  await page.close();
});

test('the results panel grows from its tile, slides its sub-views and closes', async () => {
  const page = await openRecord([record('panel.pdf:14', { crosscheck: { figures: FIGURES } })]);
  await page.click('.count-tile[data-key="figures"]');
  await wait(page, () => document.getElementById('resultsPanel').classList.contains('open'));
  const grown = await durations(page);
  assert.ok(grown.includes(420), `it grows out of the tile: ${grown}`);
  const placed = await page.evaluate(() => {
    const pane = document.querySelector('.pane-right').getBoundingClientRect();
    const panel = document.getElementById('resultsPanel').getBoundingClientRect();
    return [Math.round(pane.width - panel.width), Math.round(pane.bottom - panel.bottom)];
  });
  assert.deepEqual(placed, [10, 10]);
  await finishMotion(page);

  await page.click('#resultsBody .au-sec[data-area="captions"]');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Captions'));
  const slide = await durations(page);
  assert.ok(slide.includes(520) && slide.includes(420), JSON.stringify(slide));
  assert.deepEqual(await page.evaluate(() => [document.getElementById('resultsBack').hidden, document.getElementById('resultsClose').hidden]), [false, true]);
  // The All chip leads the stat chips and drives the filter with them.
  const chips = await page.evaluate(() => [...document.querySelectorAll('#resultsBody .au-stat')].map((c) => c.textContent.trim()));
  assert.deepEqual(chips, ['4 all', '3 with a caption', '1 no caption']);
  await durations(page);
  await page.click('#resultsBody .au-stat[data-pick="nocaption"]');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#resultsBody .pick-item')].filter((r) => !r.hidden).map((r) => r.querySelector('.pick-name').textContent)), ['Figure 4']);
  assert.deepEqual(await durations(page, 'pick-item'), [300], 'the row left shown slides up');
  await page.click('#resultsBody .au-stat[data-pick="nocaption"]');
  assert.deepEqual(await durations(page, 'pick-item'), [240, 240, 240, 300], 'a chip already on shows them all: three fade in, one slides');
  await page.click('#resultsBody .au-stat[data-pick="nocaption"]');
  await page.click('#resultsBody .pick-item[data-outcome="nocaption"]');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Figure 4'));
  assert.match((await panelText(page)).body, /Mentioned in the text, but no caption was found: a missing caption, or a misread mention/);
  await page.click('#resultsBack');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Captions'));
  await page.click('#resultsBack');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Figures'));
  assert.deepEqual(await page.evaluate(() => [document.getElementById('resultsBack').hidden, document.getElementById('resultsClose').hidden]), [true, false]);

  // A resize places the panel again; the backdrop closes it, shrinking into the tile.
  await page.setViewportSize({ width: 1100, height: 700 });
  await wait(page, () => {
    const pane = document.querySelector('.pane-right').getBoundingClientRect();
    return Math.round(pane.width - document.getElementById('resultsPanel').getBoundingClientRect().width) === 10;
  });
  await finishMotion(page);
  await page.evaluate(() => document.getElementById('resultsBackdrop').click());
  assert.ok((await durations(page)).includes(320), 'it shrinks into the tile');
  await wait(page, () => document.getElementById('resultsPanel').hidden);
  await page.close();
});

test('keywords already in the title, and suggestions through the mock', async () => {
  const keywords = ['Electroporation', 'Prostate cancers'].map((text) => ({ text, page: 1, line: `Keywords: Electroporation; Prostate cancers` }));
  const page = await openRecord([record('kw.pdf:15', { counts: { keywords, tiles: { keywords: { state: 'verified' } } } })]);
  await page.click('.count-tile[data-key="keywords"]');
  await wait(page, () => /keywords? suggested/.test(document.getElementById('resultsBody').innerText));
  const pane = await panelText(page);
  assert.match(pane.body, /2 keywords already in the title/);
  assert.match(pane.body, /4 keywords suggested/);
  await page.click('#resultsBody .au-sec[data-area="suggested"]');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Suggested keywords'));
  const suggested = await page.evaluate(() => [...document.querySelectorAll('#resultsBody .kw-suggestion b')].map((b) => b.textContent));
  assert.deepEqual(suggested, ['wrist actigraphy', 'salivary melatonin', 'Sleep onset', 'body clock'],
    'the six-word one and the one the abstract does not use are dropped');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vt_doriv_tile_jobs_v1')).keywords['kw.pdf:15']);
  assert.equal(stored.sig, 'Electroporation of prostate cancer\nElectroporation\nProstate cancers');
  await page.click('#resultsBack');
  await page.click('#resultsBody .au-sec[data-area="listed"]');
  await page.click('#resultsBody .kw-why-btn');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Electroporation'));
  assert.match((await panelText(page)).body, /“Electroporation” repeats a word of the title\n+Title: Electroporation of prostate cancer/);
  await page.close();
});

test('a journal section counted in the abstract adds its words to the tile and the summary', async () => {
  const article = { frontMatter: [{ head: 'Highlights', paragraphs: [], items: ['Light delays sleep onset in pupils.', 'Dimming helps.'] }] };
  const page = await openRecord([record('hl.pdf:16', { counts: { abstractWords: 295 }, article })]);
  assert.equal((await tiles(page)).find((t) => t.key === 'abstract').value, '295');
  await page.click('.count-tile[data-key="abstract"]');
  await wait(page, () => document.querySelector('#resultsBody .jsec-choice'));
  await page.selectOption('#resultsBody .jsec-choice', 'abstract');
  await wait(page, () => document.querySelector('.count-tile[data-key="abstract"] .count-value').textContent === '303');
  assert.match(await page.textContent('#reviewSummary'), /Over limit1/);
  assert.match((await panelText(page)).body, /Highlights \(your journal’s section\)/);
  assert.equal(await page.evaluate(() => localStorage.getItem('vt_doriv_journal_sections_v1')), '{"highlights":"abstract"}');
  await page.close();
});

test('a sample run: "reading…" while the authors are read, then the tiles', async () => {
  const page = await suite.pages.open({ query: '&tableDelay=40' });
  await page.evaluate(() => {
    const file = new File([new Uint8Array([37, 80, 68, 70])], 'sample.pdf', { type: 'application/pdf' });
    const data = new DataTransfer();
    data.items.add(file);
    document.getElementById('app').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
  });
  await wait(page, () => document.querySelector('.count-tile[data-key="authors"] .count-badge')?.textContent === 'reading…');
  const reading = await page.evaluate(() => document.querySelector('#reviewSummary [data-step-line]')?.dataset.stepDefault);
  assert.equal(reading, 'The things to review appear here as they are found.');
  await wait(page, () => document.querySelector('.count-tile[data-key="authors"] .count-value')?.textContent === '4');
  await page.close();
});

// --- the building blocks on a bare page ---------------------------------------------------------

let bare = null;
let browser = null;
before(async () => {
  bare = await startServer(await harnessRoutes('<div id="list"></div><div id="jumps"></div>', 'test/e2e/tiles-harness.js'));
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await bare?.close();
});

async function blocksPage() {
  const page = await browser.newPage();
  await page.goto(`${bare.origin}/harness.html`);
  await page.waitForFunction(() => window.vtBlocks !== undefined);
  return page;
}

test('the outcome filter: facets, separate ones, keys and no filter for one outcome', async () => {
  const page = await blocksPage();
  const seen = await page.evaluate(() => {
    const { outcomeFilter } = window.vtBlocks;
    const list = document.getElementById('list');
    const fill = (outcomes) => {
      list.innerHTML = outcomes.map((o, i) => `<div data-outcome="${o}">row ${i}</div>`).join('');
    };
    fill(['ok', 'ok', 'ok']);
    const none = outcomeFilter(list, { id: 'a', noun: 'entries', facets: [{ key: 'ok', label: 'Fine', tone: 'yes' }] });
    fill(['ok', 'bad', 'ok', 'extra']);
    const changes = [];
    const filter = outcomeFilter(list, {
      id: 'b', noun: 'entries', onChange: (k) => changes.push(k), lead: true,
      facets: [{ key: 'bad', label: 'Bad', tone: 'no', note: 'Look at these.' }, { key: 'ok', label: 'Fine', tone: 'yes' },
        { key: 'empty', label: 'Never', tone: 'muted', always: true }, { key: 'extra', label: 'Extra', tone: 'info', separate: true }],
    });
    list.before(filter);
    const items = [...filter.querySelectorAll('.of-item')].map((b) => [b.dataset.key, b.querySelector('.of-count').textContent, b.disabled]);
    filter.showOutcome('bad');
    const bad = { rows: [...list.children].map((r) => r.hidden), status: filter.querySelector('.of-status').textContent, note: filter.querySelector('.of-note').textContent };
    filter.showOutcome('all');
    const all = [...list.children].map((r) => r.hidden);
    const toggle = filter.querySelector('.of-toggle');
    toggle.focus();
    toggle.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));
    const opened = !filter.querySelector('.of-menu').hidden;
    const menu = filter.querySelector('.of-menu');
    const focusKey = () => document.activeElement.dataset.key;
    menu.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
    const end = focusKey();
    menu.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));
    const wrapped = focusKey();
    menu.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    return { none, items, bad, all, opened, end, wrapped, closed: menu.hidden, back: document.activeElement === toggle, changes, label: toggle.textContent.trim() };
  });
  assert.equal(seen.none, null);
  assert.deepEqual(seen.items, [['all', '3', false], ['bad', '1', false], ['ok', '2', false], ['empty', '0', true], ['extra', '1', false]]);
  assert.deepEqual(seen.bad, { rows: [true, false, true, true], status: '1 bad of 3 entries', note: 'Look at these.' });
  assert.deepEqual(seen.all, [false, false, false, true], 'rows of separate outcomes only are not in "all"');
  assert.deepEqual([seen.opened, seen.end, seen.wrapped, seen.closed, seen.back], [true, 'extra', 'all', true, true]);
  assert.deepEqual(seen.changes, ['bad', 'all']);
  assert.equal(seen.label, 'ShowAll entries (3)');

  // In a scrolling results body the filter sticks at the top, and says so.
  const stuck = await page.evaluate(async () => {
    const host = document.createElement('div');
    host.className = 'results-body';
    host.style.cssText = 'flex: none; height: 120px; overflow: auto';
    const list = document.createElement('div');
    list.innerHTML = Array.from({ length: 30 }, (_, i) => `<div data-outcome="${i % 2 ? 'a' : 'b'}">row ${i}</div>`).join('');
    document.body.append(host);
    const filter = window.vtBlocks.outcomeFilter(list, { id: 'c', noun: 'rows', facets: [{ key: 'a', label: 'A' }, { key: 'b', label: 'B' }] });
    host.append(filter, list);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const before = filter.classList.contains('is-stuck');
    host.scrollTop = 200;
    host.dispatchEvent(new Event('scroll'));
    return [before, filter.classList.contains('is-stuck')];
  });
  assert.deepEqual(stuck, [false, true]);
  await page.close();
});

test('jump buttons: the mention count, folding after the second, and "not found"', async () => {
  const page = await blocksPage();
  await page.clock.install();
  const seen = await page.evaluate(() => {
    const { jumpButtons } = window.vtBlocks;
    const box = document.getElementById('jumps');
    const texts = [1, 2, 3, 4, 5].map((i) => ({ snippet: `mention ${i}`, page: i }));
    jumpButtons(box, [{ snippet: 'Figure 1. Arms', page: 2, within: 'captions', label: 'Figure' }, ...texts], () => false, { fold: true });
    const buttons = [...box.querySelectorAll('.usage-jump')];
    return {
      lead: box.querySelector('.usage-lead').textContent,
      hidden: buttons.map((b) => b.hidden),
      tips: [buttons[0].dataset.tip, buttons[1].dataset.tip],
      more: box.querySelector('.usage-more').textContent,
    };
  });
  assert.deepEqual(seen, {
    lead: 'Mentioned 5 times in the text',
    hidden: [false, false, false, true, true, true],
    tips: ['Show the figure itself, on page 2', 'Show the sentence that mentions it, on page 1'],
    more: '3 more mentions',
  });
  await page.click('#jumps .usage-jump--text');
  assert.equal(await page.textContent('#jumps .usage-jump--text .usage-jump-text'), 'not found');
  await page.clock.runFor(2400);
  assert.equal(await page.textContent('#jumps .usage-jump--text .usage-jump-text'), 'mention 1');
  const twice = await page.evaluate(() => {
    const box = document.getElementById('jumps');
    box.replaceChildren();
    window.vtBlocks.jumpButtons(box, [{ snippet: 'a', page: 1 }, { snippet: 'b' }], () => true, { label: true });
    return [box.querySelector('.usage-lead').textContent, box.querySelectorAll('.usage-jump')[1].dataset.tip];
  });
  assert.deepEqual(twice, ['Mentioned twice in the text', 'Find in the PDF']);
  await page.close();
});

test('a tile pane logs invalid area rows as "tile {key}: …" and draws them anyway', async () => {
  const page = await blocksPage();
  const logged = [];
  page.on('console', (m) => {
    if (m.type() === 'error') logged.push(m.text());
  });
  const rows = await page.evaluate(() => {
    const host = window.vtBlocks.createTileHost({ getCtx: () => ({ pdfKey: 'p' }) });
    const def = { key: 'odd', pane: { about: 'About it.', areas: () => [{ key: 'a', label: 'A', verdict: 'Fine', tone: 'great', open: null }] } };
    const body = document.getElementById('list');
    host.tilePane(def)(body, { openSubView() {} });
    return [...body.querySelectorAll('.au-sec')].map((s) => s.textContent.replace(/\s+/g, ' ').trim());
  });
  assert.deepEqual(rows, ['A Fine']);
  assert.deepEqual(logged, ['tile odd: row 0: tone great is not one of ok, warn, bad, info']);
  await page.close();
});
