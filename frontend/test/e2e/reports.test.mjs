// The Reports window on the mock core in headless Chromium: its tabs and sheets, the contents,
// the four reports from stored results, and copy, print, download and email. Every wait polls
// for a state.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import { dropFiles, libraryRecord, libraryStorage, openFromLibrary, pdfFile, shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const SAMPLE = 'paper.pdf:9';
const KEY = 'stored.pdf:7';
const TITLE = 'Light & <dark> rooms: sleep-onset in teens';

async function sampleOpen() {
  const page = await suite.pages.open();
  await dropFiles(page, [pdfFile('paper.pdf')]);
  await page.waitForFunction((key) => window.__vtShell.state.analysingKey === null && window.__vtShell.library.getRecord(key), SAMPLE, { timeout: 20000 });
  return page;
}

// A stored manuscript: a reference list without checks, guideline lanes complete, partial and
// off, an AI review, and comments with a form whose first question stands in "General".
const item = (id, status, extra = {}) => ({ item_id: id, name: `Item ${id}`, question: `Does it ${id}?`, status, comment: `Note ${id}.`, evidence: '', where: '', ...extra });
const guide = (id, name, sections) => ({ id, name, url: `https://example.org/${id}`, sections });
const REFS = [{ number: 1, authors: 'Lee A', title: 'Light at night', detail: 'J Sleep. 2020', cited: 1, mentions: [{ page: 2 }] }];
const STORED = {
  ...libraryStorage(libraryRecord(KEY, { title: TITLE, crosscheck: { references: { available: true, references: REFS, uncited: [], citationsWithoutMatch: 0 } } })),
  vt_doriv_plugins_enabled_v1: JSON.stringify({ 'essential-guidelines': true, 'matched-guidelines': true, 'statistics-guidelines': false, 'tile-references': false }),
  vt_doriv_plugin_results_v1: JSON.stringify({ [KEY]: {
    'essential-guidelines': { guides: [guide('ease', 'EASE front matter', [{ section: 'Title', items: [item('T1', 'yes'), item('T2', 'no', { evidence: 'Light at night', where: 'Title' })] }])] },
    'matched-guidelines': { guides: [guide('consort', 'CONSORT', [{ section: 'Methods', items: [item('M1', 'unclear')] }, { section: 'Results', items: null }])] },
  } }),
  vt_doriv_ai_review_v1: JSON.stringify({ [KEY]: { at: '2026-03-05T10:00:00Z', review: {
    overall: 'A careful small trial.', strengths: [{ title: 'Clear design', why: 'A crossover.', quote: 'each pupil', where: 'Methods' }],
    major: [], minor: [{ title: 'Units', why: 'Lux is missing.', respond: 'Give the units.', quote: '', where: '' }], related: [],
  } } }),
  vt_doriv_comments_v1: JSON.stringify({ [KEY]: { notepad: 'My note.', bookmarks: [{ id: 'bm-1-aaaaaa', quote: 'Melatonin fell', page: 2, tag: 'Results', reaction: 'idea', comment: 'Check the dose.' }] } }),
  vt_doriv_reviewer_forms_v1: JSON.stringify([{ id: 'form-1', name: 'Trial form', items: [{ section: 'General', question: 'Is it clear?' }, { section: 'Design', question: 'Is it blinded?' }] }]),
  vt_doriv_reviewer_answers_v1: JSON.stringify({ [KEY]: { 'form-1': { 0: 'Yes.', 1: 'No.' } } }),
};

async function storedOpen(options = {}) {
  const page = await suite.pages.open({ ...options, storage: { ...STORED, ...options.storage } });
  await openFromLibrary(page, KEY);
  await page.waitForFunction(() => window.__vtShell.views.results && document.querySelector('#counts .count-tile'));
  return page;
}

async function openReports(page) {
  await page.evaluate(() => document.getElementById('issuesReportBtn').click());
  await page.waitForFunction(() => !document.getElementById('issuesModal').hidden && document.querySelector('.rp-layout:not([hidden]) .rp-sheet'));
}

const shown = (page) => page.evaluate(() => {
  const pane = document.querySelector('.rp-layout:not([hidden])');
  return {
    id: pane?.dataset.report ?? null,
    text: pane?.querySelector('.rp-sheet').innerText ?? '',
    sections: [...(pane?.querySelectorAll('.rp-section') ?? [])].map((s) => [s.id, s.querySelector('h2').textContent]),
  };
});
const selectedTab = (page) => page.evaluate(() => document.querySelector('#reportsTabs [aria-selected="true"]')?.dataset.report ?? null);
const status = (page) => page.evaluate(() => document.getElementById('issuesStatus').textContent);
const pick = (page, id) => page.click(`#reportsTabs [data-report="${id}"]`);

test('More → Reports: four tabs, on the report of the open place, each sheet with its cover, sections and contents', async () => {
  const page = await sampleOpen();
  await page.click('#moreBtn');
  await page.click('#issuesReportBtn');
  await page.waitForFunction(() => !document.getElementById('issuesModal').hidden);
  const tabs = await page.evaluate(() => [...document.querySelectorAll('#reportsTabs [role="tab"]')]
    .map((t) => [t.dataset.report, t.textContent.trim(), t.querySelector('svg').getAttribute('class')]));
  assert.deepEqual(tabs, [
    ['article-overview', 'Article overview', 'bi bi-grid-3x3-gap'], ['guidelines', 'Guidelines', 'bi bi-clipboard-check'],
    ['ai-review', 'AI review', 'bi bi-stars'], ['comments', 'Comments', 'bi bi-pencil'],
  ]);
  const sheet = await shown(page);
  assert.equal(sheet.id, 'article-overview');
  assert.match(sheet.text, /^ARTICLE OVERVIEW REPORT\nGenerated inside\nVantorel\nEvening light exposure/);
  assert.match(sheet.text, /\nGenerated \S.*\d{4}\n\nPurpose of this report\n\nUse this report/);
  assert.match(sheet.text, /Abstract\t114\tWithin the usual limit of 300 words/);
  assert.match(sheet.text, /Citations & references \(1\)\nReference \[8\] is never cited in the text/);
  assert.deepEqual(sheet.sections.slice(0, 3), [
    ['rp-article-overview-0', '1. Manuscript overview'], ['rp-article-overview-1', '2. Checks to review'], ['rp-article-overview-2', '3. Authors and affiliations'],
  ]);
  const contents = await page.evaluate(() => {
    const nav = document.querySelector('.rp-layout:not([hidden]) .rp-nav');
    return [...nav.querySelectorAll(':scope > ul > li')].map((li) => [li.querySelector('a').textContent, [...li.querySelectorAll(':scope ul a')].map((a) => a.textContent)]);
  });
  assert.deepEqual(contents.slice(0, 2), [['Overview', ['Checks to review']], ['Authors', ['Research databases', 'Affiliation checks']]]);

  // The current link follows the scroll: the last section whose top is within 56 px of the body's.
  await page.evaluate(() => {
    const body = document.getElementById('issuesBody');
    const target = document.getElementById('rp-article-overview-4');
    body.scrollTop += target.getBoundingClientRect().top - body.getBoundingClientRect().top - 40;
  });
  await page.waitForFunction(() => document.querySelector('.rp-layout:not([hidden]) .rp-nav-link.is-current')?.dataset.target === 'rp-article-overview-4');
  await page.click('.rp-layout:not([hidden]) .rp-nav-link[data-target="rp-article-overview-2"]');
  await page.waitForFunction(() => document.activeElement?.id === 'rp-article-overview-2');

  await page.focus('#reportsTabs [aria-selected="true"]');
  const keys = [];
  for (const key of ['ArrowLeft', 'ArrowLeft', 'ArrowRight', 'Home', 'End']) {
    await page.keyboard.press(key);
    keys.push(await selectedTab(page));
  }
  assert.deepEqual(keys, ['comments', 'ai-review', 'comments', 'article-overview', 'comments']);
  assert.equal((await shown(page)).id, 'comments');

  // Escape closes, unless a confirmation is open; each place opens its own report.
  await page.evaluate(() => document.body.append(Object.assign(document.createElement('div'), { className: 'report-modal confirm-modal' })));
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('issuesModal').hidden), false);
  await page.evaluate(() => document.querySelector('.confirm-modal').remove());
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('issuesModal').hidden), true);
  const initial = [];
  for (const place of ['guidelines', 'review', 'comment', 'counts']) {
    await page.evaluate((p) => window.__vtShell.rail.openPlace(p), place);
    await openReports(page);
    initial.push(await selectedTab(page));
    await page.click('#issuesClose');
  }
  assert.deepEqual(initial, ['guidelines', 'ai-review', 'comments', 'article-overview']);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the stored results fill the Guidelines, AI review and Comments reports', async () => {
  const page = await storedOpen();
  await page.evaluate(() => {
    window.__located = [];
    window.__vtShell.views.locator.locateQuote = (...args) => window.__located.push(args);
  });
  await openReports(page);
  const overview = (await shown(page)).text;
  assert.match(overview, /Looked up in Crossref and OpenAlex\tNot checked yet/);
  assert.doesNotMatch(overview, /Frequently cited authors/);
  assert.match(overview, /1\. Lee A\. Light at night\. J Sleep\. 2020\tCited 1×\./);

  await pick(page, 'guidelines');
  const guidelines = await shown(page);
  assert.match(guidelines.text, /Essential guidelines\tComplete: 1 guideline\.\nMatched guidelines\tPartly complete; only the findings available are included\.\nStatistics guidelines\tSwitched off in Customize\./);
  assert.deepEqual(guidelines.sections.map((s) => s[1]), [
    '1. Coverage of this report', '2. Essential guidelines · EASE front matter', '3. Matched guidelines · CONSORT', '4. Statistics guidelines',
  ]);
  assert.match(guidelines.text, /T2 · Item T2\nNot met\n\nDoes it T2\?\n\nNote T2\.\n\nIn the manuscript · Title\n\nLight at night\n/);
  assert.match(guidelines.text, /Not judged yet: Results\./);
  assert.doesNotMatch(guidelines.text, /Guideline wording/);
  const nav = await page.evaluate(() => [...document.querySelectorAll('.rp-layout:not([hidden]) .rp-nav-group')]
    .map((g) => [g.querySelector('.rp-nav-group-label').textContent, [...g.querySelectorAll('a')].map((a) => a.textContent)]));
  assert.deepEqual(nav, [['Essential guidelines', ['EASE front matter']], ['Matched guidelines', ['CONSORT']]]);
  await page.click('.rp-layout:not([hidden]) .rp-locate');
  assert.deepEqual(await page.evaluate(() => [window.__located, document.getElementById('issuesModal').hidden]), [[['Light at night']], true]);

  await openReports(page);
  await pick(page, 'ai-review');
  const review = await shown(page);
  assert.deepEqual(review.sections.map((s) => s[1]), ['1. Overall assessment', '2. Strengths of the manuscript', '3. Major comments', '4. Minor comments']);
  assert.match(review.text, /Written 5 March 2026 by the AI model on this computer\./);
  assert.match(review.text, /3\. Major comments\n\nNone\./);
  assert.match(review.text, /1\. Units\n\nLux is missing\.\n\nHow to respond: Give the units\./);

  await pick(page, 'comments');
  const comments = await shown(page);
  assert.deepEqual(comments.sections.map((s) => s[1]), ['1. Notes', '2. Bookmarked passages', '3. My review questions · Trial form']);
  assert.match(comments.text, /Melatonin fell\n\nIdea · Results · p\. 2\n\nCheck the dose\./);
  const answers = await page.evaluate(() => [...document.querySelectorAll('.rp-layout:not([hidden]) .rp-answers > p')].map((p) => [p.className, p.textContent]));
  assert.deepEqual(answers, [
    ['rp-question', 'Is it clear?'], ['rp-answer', 'Yes.'], ['rp-answer-section', 'Design'], ['rp-question', 'Is it blinded?'], ['rp-answer', 'No.'],
  ]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the tip shows only when stored on; its button and “Got it” set it', async () => {
  const page = await storedOpen({ storage: { vt_doriv_reports_tip_v1: 'on' } });
  await openReports(page);
  const tip = () => page.evaluate(() => [document.getElementById('reportsTip').hidden, document.getElementById('reportsTipToggle').title, localStorage.getItem('vt_doriv_reports_tip_v1')]);
  assert.deepEqual(await tip(), [false, 'Put this tip away', 'on']);
  await page.click('#reportsTip .pane-note-ok');
  assert.deepEqual(await tip(), [true, 'Show the tip: what the reports are', 'off']);
  await page.click('#reportsTipToggle');
  assert.deepEqual(await tip(), [false, 'Put this tip away', 'on']);
  await page.close();
});

test('copy puts the sheet’s text on the clipboard, the credit on one line', async () => {
  const page = await storedOpen();
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
  await openReports(page);
  await pick(page, 'comments');
  await page.click('#issuesCopy');
  await page.waitForFunction(() => document.getElementById('issuesStatus').textContent !== '');
  assert.equal(await status(page), 'Comments report copied.');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /^COMMENTS REPORT\nGenerated inside Vantorel\nLight & <dark> rooms: sleep-onset in teens\n/);
  assert.doesNotMatch(copied, /\n\n\n/);
  await page.close();
});

test('download saves through saveExport as Vantorel Article overview - {slug}.html, a page without buttons', async () => {
  const page = await storedOpen();
  await openReports(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#reportsDownload')]);
  const name = 'Vantorel Article overview - light-dark-rooms-sleep-onset-in-teens.html';
  assert.equal(download.suggestedFilename(), name);
  await page.waitForFunction(() => document.getElementById('issuesStatus').textContent !== '');
  assert.equal(await status(page), `Saved to (browser download) ${name}`);
  const saved = await readFile(await download.path(), 'utf8');
  assert.match(saved, /^<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<meta name="viewport"/);
  assert.match(saved, /<title>Article overview report · Light  dark rooms: sleep-onset in teens<\/title>/);
  assert.match(saved, /<h1 class="rp-doc-title">Light &amp; &lt;dark&gt; rooms: sleep-onset in teens<\/h1>/);
  assert.doesNotMatch(saved, /<button|data-noexport|rp-nav/);

  // In the guidelines sheet the locate button goes with the marked parts.
  await pick(page, 'guidelines');
  const [second] = await Promise.all([page.waitForEvent('download'), page.click('#reportsDownload')]);
  const guidelines = await readFile(await second.path(), 'utf8');
  assert.match(guidelines, /In the manuscript · Title/);
  assert.doesNotMatch(guidelines, /<button|Show this passage/);
  await page.close();
});

test('email saves, then opens the mailto link; a refused opener is reported', async () => {
  const page = await storedOpen();
  await openReports(page);
  await page.click('#reportsEmail');
  await page.waitForFunction(() => document.getElementById('issuesStatus').textContent !== '');
  const name = 'Vantorel Article overview - light-dark-rooms-sleep-onset-in-teens.html';
  assert.equal(await status(page), `Saved to (browser download) ${name}. Attach it to the email that opened.`);
  const link = await page.evaluate(() => window.__vtOpenedUrls.at(-1));
  const params = new URLSearchParams(link.slice('mailto:?'.length));
  assert.equal(params.get('subject'), `Article overview report — ${TITLE}`);
  assert.deepEqual(params.get('body').split('\r\n'), [
    'Article overview report', '', `Manuscript: ${TITLE}`, 'Generated inside Vantorel', '', 'Please attach the saved report before sending:', `(browser download) ${name}`,
  ]);
  await page.close();

  const refused = await storedOpen({ init: () => { window.__vtOpenedUrls = { push() { throw new Error('no opener'); } }; } });
  await openReports(refused);
  await refused.click('#reportsEmail');
  await refused.waitForFunction(() => document.getElementById('issuesStatus').textContent !== '');
  assert.equal(await status(refused), `Saved to (browser download) ${name}. Your email app could not be opened; attach the file to a new email.`);
  await refused.close();
});

test('print marks the page while printing, and print media shows only the report on show', async () => {
  const page = await storedOpen();
  await openReports(page);
  await pick(page, 'ai-review');
  await page.evaluate(() => {
    window.print = () => { window.__printing = document.body.classList.contains('printing-report'); };
  });
  await page.click('#issuesSavePdf');
  assert.equal(await page.evaluate(() => window.__printing), true);
  await page.emulateMedia({ media: 'print' });
  const laidOut = await page.evaluate(() => {
    const seen = (s) => [...document.querySelectorAll(s)].filter((e) => e.getClientRects().length > 0).length;
    return {
      sheets: [...document.querySelectorAll('.rp-sheet')].filter((e) => e.getClientRects().length > 0).map((e) => e.dataset.report),
      chrome: seen('#issuesModal .report-head, #issuesModal .rp-toolbar, .rp-nav, #reportsTip, .workspace, .rail, #issuesBackdrop, [data-noexport]'),
      position: getComputedStyle(document.getElementById('issuesModal')).position,
    };
  });
  assert.deepEqual(laidOut, { sheets: ['ai-review'], chrome: 0, position: 'static' });
  await page.evaluate(() => dispatchEvent(new Event('afterprint')));
  assert.equal(await page.evaluate(() => document.body.classList.contains('printing-report')), false);
  await page.close();
});

test('the reports are built again when the guideline wording arrives, with the verified wording', async () => {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  // The catalogue module, held back and then handed over with one item marked verified.
  const prepare = (page) => page.route(/\/assets\/guidelines-matched-[^/?]+\.js(\?.*)?$/, async (route) => {
    const url = route.request().url();
    if (url.endsWith('?orig')) return route.continue();
    await held;
    return route.fulfill({
      contentType: 'text/javascript; charset=utf-8',
      body: `import records from '${new URL(url).pathname}?orig';
const first = records.find((r) => r.id === 'consort').Checklist[0].items[0];
Object.assign(first, { item_source_verified: true, item_source_quote: 'Identification as a randomised trial in the title.' });
export default records;`,
    });
  });
  const results = { [KEY]: { 'matched-guidelines': { guides: [guide('consort', 'CONSORT', [{ section: 'Title and abstract', items: [item('1a', 'yes')] }])] } } };
  const page = await storedOpen({ prepare, storage: { vt_doriv_plugin_results_v1: JSON.stringify(results) } });
  await page.evaluate(() => window.__vtShell.rail.openPlace('guidelines'));
  await openReports(page);
  assert.equal((await shown(page)).id, 'guidelines');
  assert.doesNotMatch((await shown(page)).text, /Guideline wording/);
  release();
  await page.waitForFunction(() => /Guideline wording: “Identification as a randomised trial in the title\.”/.test(document.querySelector('.rp-layout:not([hidden]) .rp-sheet').innerText));
  assert.equal(await selectedTab(page), 'guidelines');
  await page.close();
});
