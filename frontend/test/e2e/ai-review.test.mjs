// The AI review place on the mock core in headless Chromium: the place before a review, the
// review streamed stage by stage, the stored review with its cards, points and related block,
// the sources view, and a model that fails twice. Every wait polls for a state.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dropFiles, libraryRecord, libraryStorage, openFromLibrary, pdfFile, shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const KEY = 'paper.pdf:9';
const NOTES = 'vt_doriv_comments_v1';
const TIMEOUT = { timeout: 30000 };

const words = (page, selector) => page.evaluate((s) => document.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null, selector);
const openReview = (page) => page.evaluate(() => window.__vtShell.rail.openPlace('review'));
const settled = (page) => page.waitForFunction((key) => window.__vtShell.state.analysingKey === null
  && window.__vtShell.state.docText !== '' && window.__vtShell.library.getRecord(key), KEY, TIMEOUT);
const titleIs = (page, title) => page.waitForFunction((t) => document.querySelector('#aiReviewSummary .air-title')?.textContent === t, title, TIMEOUT);

async function sampleOpen({ query = '', storage = {} } = {}) {
  const page = await suite.pages.open({ query, storage });
  await page.evaluate(() => {
    window.__located = [];
    window.__vtShell.views.locator.locateQuote = (text) => window.__located.push(text);
  });
  await dropFiles(page, [pdfFile('paper.pdf')]);
  await page.waitForFunction((key) => window.__vtShell.state.openKey === key, KEY, TIMEOUT);
  return page;
}

// Keeps every message list the review sends, passing it on to the mock.
async function recordRequests(page) {
  await page.evaluate(() => {
    const { core } = window.__vtShell;
    const send = core.chatComplete;
    window.__sent = [];
    core.chatComplete = (messages, options) => {
      window.__sent.push(messages);
      return send(messages, options);
    };
  });
}

test('the place before a review, the review written stage by stage, and the stored review', async () => {
  // The analysis holds until its text is released, so the place is seen while it reads.
  const page = await sampleOpen({ query: '&slowReview=1&holdText=1' });
  await openReview(page);
  await page.waitForFunction(() => document.querySelector('#aiReviewSummary .air-waiting'), null, TIMEOUT);
  assert.equal(await words(page, '.air-waiting'), 'Reading the manuscript; the review can be written once that is done.');
  assert.equal(await page.evaluate(() => document.querySelector('.air-write').disabled), true);
  await page.waitForFunction(() => typeof window.__vtReleaseText === 'function', null, TIMEOUT);
  await page.evaluate(() => window.__vtReleaseText());
  await settled(page);
  await page.waitForFunction(() => !document.querySelector('.air-write')?.disabled, null, TIMEOUT);

  assert.equal(await words(page, '.air-title'), 'No AI review yet');
  assert.equal(await words(page, '#aiReviewSummary .air-meta'), 'Written on this computer');
  assert.match(await words(page, '.air-sources'), /^What it draws on: The manuscript, Counts and Similar publications \d+ checks? not run yet$/);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.air-facts li')].map((li) => li.textContent.trim())),
    ['Runs on this computer', 'About two to four minutes', 'Chat waits while it writes']);
  // Similar is included, so its search phrases leave this computer.
  assert.equal(await page.getAttribute('.air-write', 'data-tip'), 'Runs on this computer');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.air-card')].map((c) => c.textContent.replace(/\s+/g, ' ').trim())), [
    'Strengths Not written yet Written with the review', 'Major comments Not written yet Written with the review', 'Minor comments Not written yet Written with the review',
  ]);

  // Every stage text and card state the writing shows, in the order shown.
  await page.evaluate(() => {
    window.__seen = [];
    const note = () => {
      const meta = document.querySelector('#aiReviewSummary[data-state="writing"] .air-meta')?.textContent;
      const cards = [...document.querySelectorAll('.air-card')].map((c) => c.dataset.state).join(',');
      const last = window.__seen.at(-1);
      if (meta && (last?.meta !== meta || last?.cards !== cards)) window.__seen.push({ meta, cards });
    };
    new MutationObserver(note).observe(document.getElementById('aiReviewSummary').parentElement, { subtree: true, childList: true, characterData: true });
  });
  await page.click('.air-write');
  await titleIs(page, 'Overall assessment');
  const seen = await page.evaluate(() => window.__seen);
  const stages = [...new Set(seen.map((s) => s.meta.replace(/ · .*/, '')))];
  assert.deepEqual(stages, [
    'Finding published work like it…', 'Reading the manuscript…', 'Writing the overall assessment…',
    'Writing the strengths…', 'Writing the major comments…', 'Writing the minor comments…',
  ]);
  assert.ok(seen.some((s) => s.meta === 'Writing the strengths… · 2 points so far'));
  assert.ok(seen.some((s) => s.cards === 'written,writing,waiting'), 'the major comments written, the strengths done, the minor ones waiting');
  assert.ok(seen.every((s) => !s.meta.startsWith('Finding') || s.cards === 'waiting,waiting,waiting'));

  assert.match(await words(page, '#aiReviewSummary .air-meta'), /^Written \d{1,2} [A-Z][a-z]{2}, \d\d:\d\d · on this computer$/);
  assert.match(await words(page, '.air-overall'), /^The study set out to measure/);
  const stored = await page.evaluate((key) => JSON.parse(localStorage.getItem('vt_doriv_ai_review_v1'))[key], KEY);
  const findings = stored.review.drewOn.findings;
  assert.equal(await words(page, '.air-drew'), `Drew on the manuscript, ${findings} finding${findings === 1 ? '' : 's'} of the checks and 5 similar publications.`);
  assert.ok(stored.review.drewOn.findings > 0);
  assert.equal(stored.review.related.length, 5, 'the first five publications');
  assert.deepEqual(stored.review.major[0].related.map((r) => r.n), [1]);
  assert.ok(stored.review.strengths.every((p) => p.quote !== '' && p.where !== ''), 'every anchor stands in the manuscript');

  // The cards open their points; the quote is located, the related publication linked.
  assert.equal(await page.getAttribute('.air-card[data-part="strengths"]', 'aria-label'), 'Strengths: 3 strengths. Show them');
  await page.click('.air-card[data-part="major"]');
  await page.waitForFunction(() => document.getElementById('resultsTitle').textContent.startsWith('Major comments'));
  const first = await words(page, '#resultsBody .air-point');
  assert.match(first, /^Major comment 1 The sample is small for the comparisons made\. .* How to respond .* In the manuscript “.+” .+ Compared with .+ \(\d{4}\)$/);
  await page.click('#resultsBody .air-evidence');
  assert.deepEqual(await page.evaluate(() => window.__located), [stored.review.major[0].quote]);
  assert.equal(await page.getAttribute('#resultsBody .air-compared a', 'rel'), 'noopener noreferrer');
  assert.match(await words(page, '.air-related summary'), /^Compared with published work 5$/);
  assert.match(await words(page, '.air-related-lede'), /^The review was written with these 5 publications in view/);

  // A bookmark added since: the summary says the review does not take it up.
  assert.equal(await page.locator('.air-changed').count(), 0);
  await page.evaluate(({ key, notes }) => {
    localStorage.setItem(notes, JSON.stringify({ [key]: { notepad: '', bookmarks: [{ id: 'bm-1-aaaaaa', quote: 'A passage', page: 1 }] } }));
  }, { key: KEY, notes: NOTES });
  await openReview(page);
  assert.equal(await words(page, '.air-changed'), 'The findings or your own notes have changed since; this review does not take that up.');
  await page.close();
});

test('all sources excluded sends the manuscript alone, and the choice survives a reload', async () => {
  const page = await sampleOpen({ storage: { [NOTES]: JSON.stringify({ [KEY]: { notepad: 'My own note.', bookmarks: [] } }) } });
  await settled(page);
  await openReview(page);
  await page.click('.air-sources');
  await page.waitForFunction(() => document.getElementById('resultsTitle').textContent.startsWith('What it draws on'));
  assert.match(await words(page, '#resultsBody'), /From you Your notes, bookmarks and answers are taken up once you have written them\. .*Comment Your notes/);
  assert.match(await words(page, '#resultsBody .air-src[data-source="essential-guidelines"]'), /Not run yet Run$/);
  for (;;) {
    const ticked = page.locator('#resultsBody .air-src-check:checked');
    if (await ticked.count() === 0) break;
    await ticked.first().click();
  }
  assert.equal(await words(page, '.air-sources-names'), 'The manuscript');
  const excluded = await page.evaluate((key) => JSON.parse(localStorage.getItem(`vtl.aiReview.excluded:${key}`)), KEY);
  assert.deepEqual(excluded.sort(), ['comments', 'counts', 'similar']);

  await page.reload();
  await page.waitForFunction(() => window.__vtShell !== undefined);
  await openFromLibrary(page, KEY);
  await settled(page);
  await openReview(page);
  assert.equal(await words(page, '.air-sources-names'), 'The manuscript');
  assert.equal(await page.getAttribute('.air-write', 'data-tip'), 'Runs on this computer; nothing leaves it');
  await recordRequests(page);
  await page.click('.air-write');
  await titleIs(page, 'Overall assessment');
  const [[system, user]] = await page.evaluate(() => window.__sent);
  assert.doesNotMatch(system.content, /Published work like this manuscript|What is already known about the manuscript/);
  assert.doesNotMatch(user.content, /PUBLISHED WORK LIKE IT|WHAT IS ALREADY KNOWN ABOUT IT|My own note/);
  assert.match(user.content, /^PEER REVIEW REPORT\n\nMANUSCRIPT:\n---\n[\s\S]+\n---\n\nWrite the report now, as JSON\.$/);
  assert.equal(await words(page, '.air-drew'), 'Drew on the manuscript.');
  assert.equal(await page.locator('.air-related').count(), 0);
  await page.close();
});

test('a reply that fails twice shows that the review did not finish', async () => {
  const page = await sampleOpen();
  await settled(page);
  await page.evaluate(() => {
    window.__attempts = 0;
    window.__vtShell.core.chatComplete = async () => {
      window.__attempts += 1;
      return { answer: 'Plain prose instead of a review.' };
    };
  });
  await openReview(page);
  await page.click('.air-write');
  await titleIs(page, 'The review did not finish');
  assert.equal(await words(page, '.air-lede'), 'The model did not return a review it could check. Try again; if it fails again, restart the app.');
  assert.equal(await words(page, '.air-write'), 'Try again');
  assert.equal(await page.evaluate(() => window.__attempts), 2);
  assert.equal(await page.evaluate((key) => localStorage.getItem('vt_doriv_ai_review_v1')?.includes(key) ?? false, KEY), false);
  await page.close();
});

test('a review goes on while another manuscript is open; each shows only its own progress', async () => {
  const other = libraryRecord('other.pdf:7', { title: 'Another manuscript' });
  const page = await sampleOpen({ query: '&slowReview=1', storage: libraryStorage(other) });
  await settled(page);
  await openReview(page);
  await page.click('.air-write');
  await titleIs(page, 'Writing the review…');
  await page.click('#newBtn');
  await openFromLibrary(page, 'other.pdf:7');
  await openReview(page);
  await titleIs(page, 'No AI review yet');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.air-card')].map((c) => c.dataset.state)), ['none', 'none', 'none']);
  await page.click('.air-write');
  await titleIs(page, 'Writing the review…');
  await titleIs(page, 'Overall assessment');
  // The first review, written meanwhile, is stored under its own manuscript.
  await page.waitForFunction((key) => Object.hasOwn(JSON.parse(localStorage.getItem('vt_doriv_ai_review_v1')), key), KEY, TIMEOUT);
  await page.click('#newBtn');
  await openFromLibrary(page, KEY);
  await openReview(page);
  await titleIs(page, 'Overall assessment');
  await page.close();
});
