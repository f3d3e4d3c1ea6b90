// The Comment and Questions places on the mock core in headless Chromium: bookmarks made from a
// selection, their cards, the notepad, question sets from templates and by hand, and the AI
// check of a set with the mock's checklist answers. Every wait polls for a state.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dropFiles, libraryRecord, libraryStorage, openFromLibrary, pdfFile, shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const SAMPLE = 'paper.pdf:9';
const KEY = 'stored.pdf:7';
const NOTES = 'vt_doriv_comments_v1';

async function sampleOpen(storage = {}) {
  const page = await suite.pages.open({ storage });
  await dropFiles(page, [pdfFile('paper.pdf')]);
  await page.waitForFunction((key) => window.__vtShell.state.analysingKey === null && window.__vtShell.library.getRecord(key),
    SAMPLE, { timeout: 20000 });
  return page;
}

// A manuscript from the library, with bookmarks with and without comments, tags and pages.
const BOOKMARKS = [
  { id: 'bm-1-aaaaaa', quote: 'Melatonin was suppressed in the evening', page: 2, tag: 'Results', reaction: 'idea', comment: 'Check the dose.' },
  { id: 'bm-2-bbbbbb', quote: 'Pupils wore actigraphs for a week', page: null, tag: '', reaction: '', comment: '' },
];
async function storedOpen(storage = {}) {
  const page = await suite.pages.open({
    storage: { ...libraryStorage(libraryRecord(KEY)), [NOTES]: JSON.stringify({ [KEY]: { notepad: '', bookmarks: BOOKMARKS } }), ...storage },
  });
  await page.evaluate(() => {
    window.__located = [];
    window.__vtShell.views.locator.locateQuote = (...args) => window.__located.push(args);
  });
  await openFromLibrary(page, KEY);
  return page;
}

const openPlace = (page, place) => page.evaluate((p) => window.__vtShell.rail.openPlace(p), place);
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key);
const text = (page, selector) => page.evaluate((s) => document.querySelector(s)?.textContent.replace(/\s+/g, ' ').trim() ?? null, selector);
const card = (id) => `.bm-card[data-id="${id}"]`;

// Selects the first n characters of the first text under selector with the Selection API, then
// lets go of the mouse there; answers the selection's top.
function selectText(page, selector, n) {
  return page.evaluate(({ selector: s, n: count }) => {
    const root = document.querySelector(s);
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, { acceptNode: (t) => (t.textContent.trim().length >= count ? 1 : 3) });
    const node = walker.nextNode();
    const start = node.textContent.search(/\S/);
    const range = document.createRange();
    range.setStart(node, start);
    range.setEnd(node, start + count);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    node.parentElement.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    return range.getBoundingClientRect().top;
  }, { selector, n });
}

async function showView(page, view) {
  if (await page.evaluate(() => window.__vtShell.state.view) !== view) await page.click('#formatBtn');
  await page.waitForFunction((v) => window.__vtShell.state.view === v, view);
}

const toolbarShown = (page) => page.evaluate(() => !document.querySelector('.bm-float').hidden);

test('a bookmark from a selection appears in Comment; two characters show no toolbar; Ask opens the chat', async () => {
  const page = await sampleOpen();
  await showView(page, 'pdf');
  await page.waitForFunction(() => document.querySelector('#page-1 .pdf-text-layer span'));
  await selectText(page, '#pdfPages .pdf-text-layer', 2);
  await page.waitForTimeout(50);
  assert.equal(await toolbarShown(page), false);

  const top = await selectText(page, '#page-1 .pdf-text-layer', 6);
  await page.waitForFunction(() => !document.querySelector('.bm-float').hidden);
  const bar = await page.evaluate(() => ({
    top: document.querySelector('.bm-float').getBoundingClientRect().top,
    buttons: [...document.querySelectorAll('.bm-float button')].filter((b) => !b.hidden).map((b) => b.textContent.trim()),
    z: getComputedStyle(document.querySelector('.bm-float')).zIndex,
  }));
  assert.ok(Math.abs(bar.top - Math.max(8, top - 38)) < 1, 'the toolbar stands 38 px above the selection (popping in)');
  assert.deepEqual(bar.buttons, ['Bookmark', 'Ask']);
  assert.equal(bar.z, '40');
  const quote = await page.evaluate(() => getSelection().toString().replace(/\s+/g, ' ').trim());
  await page.click('.bm-float-keep');
  await page.waitForFunction(() => document.querySelector('.tab-panel.active')?.dataset.panel === 'comment'
    && document.getElementById('cmtTab-bookmarks').getAttribute('aria-selected') === 'true');
  const [bookmark] = (await stored(page, NOTES))[SAMPLE].bookmarks;
  assert.deepEqual([bookmark.quote, bookmark.page], [quote, 1]);
  assert.match(bookmark.id, /^bm-\d+-[0-9a-z]{6}$/);
  assert.equal(await text(page, `${card(bookmark.id)} .bm-quote`), `“${quote}”`);
  assert.equal(await text(page, `${card(bookmark.id)} .bm-page`), 'p. 1');
  assert.ok(await page.evaluate((s) => document.querySelector(s).classList.contains('is-new'), card(bookmark.id)));
  assert.equal(await text(page, '#bmCount'), '1');
  assert.equal(await page.evaluate(() => getSelection().isCollapsed), true);

  // A mouse-down elsewhere hides the toolbar; Ask hands the passage to the chat.
  await selectText(page, '#page-1 .pdf-text-layer', 4);
  await page.waitForFunction(() => !document.querySelector('.bm-float').hidden);
  await page.mouse.click(5, 5);
  assert.equal(await toolbarShown(page), false);
  await selectText(page, '#page-1 .pdf-text-layer', 4);
  await page.waitForFunction(() => !document.querySelector('.bm-float').hidden);
  const asked = await page.evaluate(() => getSelection().toString().replace(/\s+/g, ' ').trim());
  await page.click('.bm-float-ask');
  await page.waitForFunction(() => document.querySelector('.tab-panel.active')?.dataset.panel === 'chat');
  assert.equal(await text(page, '#chatAnchor .chat-anchor-text'), `About: “${asked}”`);

  // Without the chat, no Ask; a selection in the formatted article keeps no page.
  await page.evaluate(() => { window.__vtShell.views.host.isEnabled = (id) => id !== 'chat'; });
  await showView(page, 'article');
  await selectText(page, '#articleView .article-sheet p', 10);
  await page.waitForFunction(() => !document.querySelector('.bm-float').hidden);
  assert.equal(await page.evaluate(() => document.querySelector('.bm-float-ask').hidden), true);
  await page.click('.bm-float-keep');
  await page.waitForFunction((key) => JSON.parse(localStorage.getItem('vt_doriv_comments_v1'))[key].bookmarks.length === 2, SAMPLE);
  assert.equal((await stored(page, NOTES))[SAMPLE].bookmarks[1].page, null);
  await page.close();
});

test('cards: the quote locates, the palette stores a reaction, method reuses Method, comments come and go', async () => {
  const page = await storedOpen();
  await openPlace(page, 'comment');
  await page.click('#cmtTab-bookmarks');
  const first = card(BOOKMARKS[0].id);
  const second = card(BOOKMARKS[1].id);
  assert.match(await text(page, `${first} .bm-meta`), /^Idea Results p\. 2/);
  assert.ok(await page.evaluate((s) => document.querySelector(s).classList.contains('bm-r-idea'), first));
  assert.equal(await page.locator(`${second} .bm-page`).count(), 0);
  await page.click(`${first} .bm-quote`);
  assert.deepEqual(await page.evaluate(() => window.__located), [[BOOKMARKS[0].quote, 2]]);

  // One palette at a time; Escape closes it; a choice is stored.
  await page.click(`${first} .bm-react-chip`);
  assert.equal(await page.locator(`${first} .bm-reaction`).count(), 8);
  assert.equal(await text(page, `${first} .bm-reaction[aria-pressed="true"]`), 'Idea');
  await page.click(`${second} .bm-react`);
  assert.equal(await page.locator('.bm-pop').count(), 1);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.bm-pop').count(), 0);
  await page.click(`${second} .bm-react`);
  await page.click(`${second} .bm-reaction[data-reaction="major"]`);
  assert.equal((await stored(page, NOTES))[KEY].bookmarks[1].reaction, 'major');
  assert.match(await text(page, `${second} .bm-react-chip`), /^Major issue$/);

  // "method" typed reuses the known "Method"; a tag taken off the list; the tag removed.
  await page.click(`${second} .bm-add-tag`);
  assert.equal(await page.getAttribute(`${second} .bm-tag-forget[data-tag="Topic"]`, 'title'), 'Take “Topic” off your list');
  await page.fill(`${second} .bm-tag-new`, '  method ');
  await page.press(`${second} .bm-tag-new`, 'Enter');
  assert.equal((await stored(page, NOTES))[KEY].bookmarks[1].tag, 'Method');
  assert.equal(await stored(page, 'vt_doriv_bookmark_tags_v1'), null, 'the list is not extended');
  await page.click(`${second} .bm-tag-chip`);
  await page.click(`${second} .bm-tag-forget[data-tag="Topic"]`);
  assert.equal((await stored(page, 'vt_doriv_bookmark_tags_v1')).tags.includes('Topic'), false);
  await page.click(`${second} .bm-tag-clear`);
  assert.equal((await stored(page, NOTES))[KEY].bookmarks[1].tag, '');

  // A comment is stored as it is typed; one left empty goes on blur.
  await page.click(`${second} .bm-add-comment`);
  await page.keyboard.type('Sure?');
  assert.equal((await stored(page, NOTES))[KEY].bookmarks[1].comment, 'Sure?');
  await page.fill(`${second} .bm-comment`, '');
  await page.click('#bmCount');
  await page.waitForFunction((s) => !document.querySelector(`${s} .bm-comment`) && document.querySelector(`${s} .bm-add-comment`), second);

  // Deleting asks only when there is a comment.
  await page.click(`${first} .bm-delete`);
  await page.waitForSelector('.confirm-modal');
  assert.deepEqual([await text(page, '.confirm-title'), await text(page, '.confirm-text')], ['Delete this bookmark?', 'Its comment is deleted with it.']);
  await page.click('.confirm-go');
  await page.waitForFunction((s) => !document.querySelector(s), first);
  await page.click(`${second} .bm-delete`);
  assert.equal(await page.locator('.confirm-modal').count(), 0);
  await page.waitForFunction(() => document.getElementById('bmList').hidden && document.getElementById('bmCount').hidden);
  assert.match(await text(page, '#bmHelper'), /^Select a passage in the manuscript, then choose Bookmark/);
  assert.deepEqual((await stored(page, NOTES))[KEY].bookmarks, []);
  await page.close();
});

test('the notepad saves 250 ms after the last key and keeps its text over a reload; tabs go by keys', async () => {
  const page = await storedOpen({ vt_doriv_comment_folds_v1: '{}' });
  assert.equal(await stored(page, 'vt_doriv_comment_folds_v1'), null);
  await openPlace(page, 'comment');
  await page.click('#notepad');
  await page.keyboard.type('Strong design');
  assert.equal(await text(page, '#notepadStatus'), 'Saving…');
  await page.waitForFunction(() => document.getElementById('notepadStatus').textContent.trim() === 'Saved');
  assert.equal((await stored(page, NOTES))[KEY].notepad, 'Strong design');

  await page.focus('#cmtTab-notes');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'cmtTab-bookmarks');
  assert.equal(await stored(page, 'vt_doriv_comment_tab_v1'), 'bookmarks');
  await page.keyboard.press('Home');
  assert.equal(await page.evaluate(() => document.getElementById('cmtPage-notes').hidden), false);
  await page.keyboard.press('End');

  await page.reload();
  await page.waitForFunction(() => window.__vtShell !== undefined);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('notepad').disabled, document.getElementById('notepad').placeholder]),
    [true, 'Open a manuscript to take notes.']);
  await openFromLibrary(page, KEY);
  assert.equal(await page.inputValue('#notepad'), 'Strong design');
  assert.equal(await page.evaluate(() => document.getElementById('cmtPage-bookmarks').hidden), false, 'the last tab used opens');
  await page.close();
});

test('a failed write shows Not saved and keeps the text; bookmarks surface the same notice', async () => {
  const page = await storedOpen();
  await page.evaluate(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function refusing(key, value) {
      if (key === 'vt_doriv_comments_v1') throw new DOMException('full', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
  });
  await openPlace(page, 'comment');
  await page.click('#cmtTab-notes');
  await page.click('#notepad');
  await page.keyboard.type('Lost?');
  await page.waitForFunction(() => document.getElementById('notepadStatus').textContent.trim() === 'Not saved');
  assert.equal(await page.inputValue('#notepad'), 'Lost?');
  assert.equal(await text(page, '.comments .cmt-alert'), 'Not saved: the app\'s storage is full');

  // A bookmark the storage refuses is not shown as kept, and the notice stays.
  await page.evaluate(() => window.__vtShell.rail.openPlace('counts'));
  await showView(page, 'article');
  await selectText(page, '#articleView .article-sheet', 4);
  await page.waitForFunction(() => !document.querySelector('.bm-float').hidden);
  await page.click('.bm-float-keep');
  await page.waitForFunction(() => document.querySelector('.tab-panel.active')?.dataset.panel === 'comment');
  assert.equal(await page.locator('#bmList .bm-card').count(), 2);
  assert.equal(await page.isVisible('.comments .cmt-alert'), true);
  await page.close();
});

const rsecs = (page) => page.evaluate(() => [...document.querySelectorAll('#formList .rsec')].map((h) => h.textContent));

test('question sets: a template copy, three rows under one section, answers as typed, and deleting asks', async () => {
  const page = await storedOpen();
  await openPlace(page, 'questions');
  const templates = await page.evaluate(() => [...document.querySelectorAll('.form-template')].map((b) => b.innerText.replace(/\s+/g, ' ').trim()));
  assert.deepEqual(templates, ['APA 8 questions', 'BMJ Open 8 questions', 'PLOS ONE 8 questions', 'Write your own set']);
  await page.click('.form-template[data-template="apa-quantitative-psychology-v2"]');
  assert.equal(await page.inputValue('.form-name'), 'APA-informed questions');
  assert.match(await text(page, '.form-hint'), /^A copy for you to make your own/);
  assert.equal(await page.locator('.form-row').count(), 8);
  await page.click('.form-save');
  await page.waitForFunction(() => document.getElementById('formEditor').hidden && document.querySelector('.form-set.is-open'));
  assert.equal((await rsecs(page))[0], 'Contribution');

  await page.click('#formCreateBtn');
  await page.fill('.form-name', 'Statistics');
  await page.fill('.form-row .form-sec', 'Methods');
  await page.fill('.form-row .form-q', 'Is the sample size justified?');
  for (const question of ['Are the tests named?', 'Are the effect sizes given?']) {
    await page.click('.form-add');
    await page.keyboard.type(question);
  }
  await page.click('.form-save');
  await page.waitForFunction(() => document.querySelector('.form-set.is-open .form-set-name')?.textContent === 'Statistics');
  const sets = await stored(page, 'vt_doriv_reviewer_forms_v1');
  assert.deepEqual(sets[1].items.map((i) => i.section), ['Methods', 'Methods', 'Methods']);
  assert.equal('id' in sets[0] && sets[0].id.startsWith('form-'), true);
  assert.deepEqual(await rsecs(page), ['Methods']);

  await page.fill('.form-set.is-open .fq-answer[data-index="1"]', 'Yes: t-tests.');
  assert.deepEqual((await stored(page, 'vt_doriv_reviewer_answers_v1'))[KEY][sets[1].id], { 1: 'Yes: t-tests.' });
  await page.click(`.form-set[data-id="${sets[1].id}"] .form-delete`);
  await page.waitForSelector('.confirm-modal');
  assert.equal(await text(page, '.confirm-title'), 'Delete “Statistics”?');
  await page.click('.confirm-go');
  await page.waitForFunction(() => document.querySelectorAll('.form-set').length === 1);
  assert.deepEqual((await stored(page, 'vt_doriv_reviewer_answers_v1'))[KEY], {});

  // A set without questions saves with one empty question, and cannot be checked.
  await page.click('#formCreateBtn');
  await page.click('.form-save');
  await page.waitForFunction(() => document.querySelector('.form-set.is-open .form-set-name')?.textContent === 'Untitled reviewer form');
  assert.deepEqual((await stored(page, 'vt_doriv_reviewer_forms_v1'))[1].items, [{ section: 'General', question: '' }]);
  await page.click('.form-set.is-open .form-tab[data-tab="ai"]');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.qc-run').disabled, document.querySelector('.qc-note').textContent]),
    [true, 'Write a question first.']);
  await page.close();
});

// A set whose second question is blank.
const SET = { id: 'form-1-cccccc', name: 'Mine', description: '', items: [
  { section: 'Design', question: 'Is the design sound?' }, { section: 'Design', question: '' }, { section: 'Reporting', question: 'Is it clear?' },
] };
const checksOf = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('vt_doriv_question_checks_v1')));

// The model's answers wait while window.__vtHold is set, so a stop lands mid-check.
const holdAnswers = (page) => page.evaluate(() => {
  const { core } = window.__vtShell;
  const real = core.chatComplete;
  window.__vtHold = true;
  core.chatComplete = async (...args) => {
    if (window.__vtHold) await new Promise((resolve) => { window.__vtRelease = resolve; });
    return real(...args);
  };
});

async function openCheck(page) {
  await openPlace(page, 'questions');
  await page.click('.form-set-toggle');
  await page.click('.form-tab[data-tab="ai"]');
}

test('the AI check of a set: checking, checked, stopped and finished, and set aside when a question changes', async () => {
  const set = SET;
  const page = await sampleOpen({ vt_doriv_reviewer_forms_v1: JSON.stringify([SET]) });
  await openPlace(page, 'questions');
  await page.click('.form-set-toggle');
  await page.click('.form-tab[data-tab="ai"]');
  assert.equal(await text(page, '.qc-run'), 'Check 2 questions');
  assert.equal(await text(page, '.qc-estimate'), 'Less than a minute');
  await holdAnswers(page);
  await page.click('.qc-run');
  await page.waitForFunction(() => /^Checking… (less than a minute left|finishing)/.test(document.querySelector('.qc-status')?.textContent.trim() ?? ''));
  await page.click('.qc-stop');
  await page.evaluate(() => { window.__vtHold = false; window.__vtRelease?.(); });
  await page.waitForFunction(() => document.querySelector('.qc-status')?.textContent.trim().startsWith('Stopped before the end'));
  assert.equal(await text(page, '.qc-finish'), 'Finish the check');
  await page.click('.qc-finish');
  await page.waitForFunction(() => /^Checked \d{1,2} \w{3},? \d{2}:\d{2}$/.test(document.querySelector('.qc-status')?.textContent.trim() ?? ''), null, { timeout: 20000 });
  assert.equal(await text(page, '.qc-page .gl-total'), '2 questions');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.qc-page .gl-sum-label')].map((l) => l.textContent)), ['Response', 'Response']);
  const ids = await page.evaluate((key) => JSON.parse(localStorage.getItem('vt_doriv_question_checks_v1'))[key]['form-1-cccccc']
    .sections.flatMap((s) => s.items.map((i) => i.item_id)), SAMPLE);
  assert.deepEqual(ids, ['Q1', 'Q3']);

  // Reworded, the check is set aside.
  await page.click('.form-edit');
  await page.fill('.form-row:last-child .form-q', 'Is it clear and short?');
  await page.click('.form-save');
  await page.click('.form-tab[data-tab="ai"]').catch(() => {});
  await page.waitForFunction(() => document.querySelector('.qc-stale'));
  assert.equal(await text(page, '.qc-stale'), 'The questions have changed since this set was last checked, so that check was set aside.');
  await page.close();
});

test('a running check goes on when another manuscript opens, and stores into its own', async () => {
  const page = await sampleOpen({ vt_doriv_reviewer_forms_v1: JSON.stringify([SET]), ...libraryStorage(libraryRecord(KEY)) });
  await openCheck(page);
  await page.click('.qc-run');
  await page.click('#newBtn');
  await openFromLibrary(page, KEY);
  await page.waitForFunction((key) => Number.isFinite(JSON.parse(localStorage.getItem('vt_doriv_question_checks_v1'))?.[key]?.['form-1-cccccc']?.checkedAt),
    SAMPLE, { timeout: 20000 });
  assert.deepEqual(Object.keys(await checksOf(page)), [SAMPLE]);
  await openPlace(page, 'questions');
  await page.waitForSelector('.qc-run');
  assert.equal(await text(page, '.qc-run'), 'Check 2 questions', 'the other manuscript has no check of its own');
  await page.close();
});
