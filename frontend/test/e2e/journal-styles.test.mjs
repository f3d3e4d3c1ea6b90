// Journal styles on the built page over the mock core: the Styles place, the reference reader's
// batches and notes, the restyled citations and list, and the reading stopped by a new analysis.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { sampleArticle, sampleCrossCheck } from '../../src/mock-sample.js';
import { libraryRecord, libraryStorage, openFromLibrary, shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const KEY = 'sample.pdf:42';
const STYLES_ON = { vt_doriv_plugins_enabled_v1: JSON.stringify({ 'journal-styles': true }) };

// The sample manuscript as a library record; extra references are ones the mock cannot read.
function sampleRecord(extra = []) {
  const crosscheck = sampleCrossCheck({});
  crosscheck.references.references.push(...extra);
  return { ...libraryRecord(KEY, { title: 'Evening light', crosscheck, article: sampleArticle() }), name: 'sample.pdf' };
}

// Opens the record with Journal styles on; every read_reference_fields call is logged, and held
// until released while window.__vtHold is set.
async function openSample({ extra = [], storage = STYLES_ON } = {}) {
  const page = await suite.pages.open({ storage: { ...libraryStorage(sampleRecord(extra)), ...storage } });
  await openFromLibrary(page, KEY);
  await page.evaluate(() => {
    const { core } = window.__vtShell;
    const real = core.readReferenceFields;
    window.__vtAsked = [];
    core.readReferenceFields = async (entries) => {
      window.__vtAsked.push(entries.map(([n]) => n));
      if (window.__vtHold) await new Promise((resolve) => { window.__vtRelease = resolve; });
      return real(entries);
    };
  });
  await page.waitForSelector('.article-sheet');
  await page.evaluate(() => window.__vtShell.rail.openPlace('styles'));
  await page.waitForSelector('#stylesPanel .sty-option');
  return page;
}

const sheetNote = (page) => page.evaluate(() => {
  const note = document.querySelector('.article-sheet .art-cite-note');
  return note.hidden ? '' : note.textContent;
});
const waitNote = (page, pattern) => page.waitForFunction((source) => {
  const note = document.querySelector('.article-sheet .art-cite-note');
  return note && !note.hidden && new RegExp(source).test(note.textContent);
}, pattern.source);
const choose = (page, id) => page.click(`.sty-option[data-style="${id}"]`);
const labels = (page) => page.evaluate(() => [...document.querySelectorAll('.article-sheet .art-cap-label')].map((b) => b.textContent));

test('APA: captions, the reading note, one batch of 8, then author-date citations, the rebuilt list and the examples', async () => {
  const page = await openSample();
  await page.evaluate(() => { window.__vtHold = true; });
  await choose(page, 'apa');
  assert.equal(await page.evaluate(() => document.querySelector('.article-sheet').dataset.style), 'apa');
  assert.deepEqual(await labels(page), ['Table 1', 'Figure 1', 'Figure 2']);
  await page.waitForFunction(() => window.__vtRelease);
  assert.equal(await sheetNote(page), 'Reading the reference list for APA 7… 0 of 8. Until then, citations and references are as printed.');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.style), 'apa', 'the focus stays on the chosen style');
  await page.evaluate(() => window.__vtRelease());
  await waitNote(page, /^APA 7 citations/);
  assert.equal(await sheetNote(page), 'APA 7 citations and references: 8 of 8 references and 6 of 6 citations found are restyled; the rest are as printed.');
  assert.deepEqual(await page.evaluate(() => window.__vtAsked), [[1, 2, 3, 4, 5, 6, 7, 8]]);
  const seen = await page.evaluate(() => ({
    cites: [...document.querySelectorAll('.article-sheet .art-cite')].slice(0, 2).map((s) => [s.textContent, s.dataset.printed]),
    first: document.querySelector('p[data-block="body:0:0"]').textContent.slice(0, 150),
    refs: [...document.querySelectorAll('.art-refs-list li')].map((li) => li.dataset.ref),
    italic: document.querySelector('.art-refs-list li i')?.textContent,
    ama: [...document.querySelectorAll('.sty-option[data-style="ama"] :is(.sty-name, .sty-note, .sty-cited, .sty-listed)')].map((el) => el.innerHTML),
  }));
  assert.deepEqual(seen.cites, [['(Harlow & Benn, 2014; Quint et al., 2017)', '[1, 2]'], ['(Ferrand, 2012)', '[3]']]);
  assert.match(seen.first, /school starts early \(Harlow & Benn, 2014; Quint et al\., 2017\)\. Part/);
  assert.deepEqual(seen.refs, ['4', '3', '1', '6', '8', '7', '2', '5'], 'sorted by first author');
  assert.equal(seen.italic, 'J Circadian Stud');
  assert.deepEqual(seen.ama, ['AMA 11', 'Sans-serif headings, run-in figure labels, numbered references', '<sup>3</sup>',
    'Ferrand L. Evening light and the circadian clock. <i>Chronobiol Lett</i>. 2012;18(4):233-241.']);
  // The fields are kept: another style sets the sheet at once, asking nothing.
  await choose(page, 'ieee');
  assert.deepEqual(await labels(page), ['TABLE I', 'Fig. 1.', 'Fig. 2.']);
  assert.equal(await page.evaluate(() => document.querySelector('.article-sheet .art-cite').textContent), '[1], [2]');
  assert.equal(await page.evaluate(() => window.__vtAsked.length), 1);
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => [document.activeElement.dataset.style, document.querySelector('.article-sheet').dataset.style].join()), 'nature,nature');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.evaluate(() => document.querySelector('.article-sheet .art-cite sup')?.textContent), undefined, 'Vancouver is round');
  assert.match(await page.evaluate(() => document.querySelector('p[data-block="body:0:0"]').textContent), /early \(1,2\)\. Part/);
  await page.close();
});

test('entries left as printed are listed, and a click finds the entry in the article', async () => {
  const page = await openSample({ extra: [{ number: 9, printed: '9. Nobody N. An unlisted note. Misc Pap. 2001;1:1.' }] });
  await choose(page, 'vancouver');
  await waitNote(page, /^Vancouver citations/);
  assert.equal(await sheetNote(page), 'Vancouver citations and references: 8 of 9 references and 6 of 6 citations found are restyled; the rest are as printed.');
  assert.deepEqual(await page.evaluate(() => window.__vtAsked), [[1, 2, 3, 4, 5, 6, 7, 8], [9]]);
  const left = await page.evaluate(() => [document.querySelector('.sty-left-head').textContent, [...document.querySelectorAll('.sty-left-entry')].map((b) => b.textContent)]);
  assert.deepEqual(left, ['Left as printed · 1', ['Nobody N. An unlisted note. Misc Pap. 2001;1:1.']]);
  await page.click('.sty-left-entry');
  await page.waitForFunction(() => document.querySelector('.art-refs-list li[data-ref="9"]').classList.contains('art-flash'));
  assert.deepEqual(await page.evaluate(() => [window.__vtShell.state.view, document.querySelector('li[data-ref="9"]').className]), ['article', 'art-ref-printed art-flash']);
  await page.close();
});

test('switching Journal styles off sets the article back to the app’s own style', async () => {
  const page = await openSample();
  await choose(page, 'apa');
  await waitNote(page, /^APA 7 citations/);
  await page.click('#checksToolsBtn');
  await page.click('.checks-facet[data-facet="Reading"]');
  await page.click('.checks-row[data-plugin="journal-styles"] .checks-switch');
  await page.waitForFunction(() => document.querySelector('.article-sheet').dataset.style === 'vantorel');
  const seen = await page.evaluate(() => ({
    labels: [...document.querySelectorAll('.art-cap-label')].map((b) => b.textContent).slice(0, 2),
    cites: document.querySelectorAll('.article-sheet .art-cite').length,
    first: document.querySelector('.art-refs-list li').dataset.ref,
    note: document.querySelector('.art-cite-note').hidden,
  }));
  assert.deepEqual(seen, { labels: ['Table 1.', 'Figure 1.'], cites: 0, first: '1', note: true });
  await page.close();
});

test('re-analysing while the list is read stops the reading as failed; choosing the style again reads it anew', async () => {
  const page = await openSample();
  await page.evaluate(() => { window.__vtHold = true; });
  await choose(page, 'apa');
  await page.waitForFunction(() => window.__vtRelease);
  const before = await page.evaluate((key) => window.__vtShell.library.getRecord(key).analyzedAt, KEY);
  await page.click('#newBtn');
  await page.click(`tr.lib-row[data-key="${KEY}"] .lib-more`);
  await page.locator('.lib-menu .menu-item', { hasText: 'Re-analyze' }).click();
  await page.waitForFunction(([key, at]) => window.__vtShell.library.getRecord(key)?.analyzedAt !== at
    && document.querySelector('.article-sheet'), [KEY, before], { timeout: 60000 });
  await page.evaluate(() => window.__vtRelease());
  await waitNote(page, /could not be read/);
  assert.equal(await sheetNote(page), 'The reference list could not be read just now, so citations and references are as printed. Choosing the style again reads the rest.');
  assert.equal(await page.evaluate((key) => window.__vtShell.library.getRecord(key).referenceFields, KEY), undefined,
    'nothing of the old reading is written into the new analysis');
  await page.evaluate(() => { window.__vtHold = false; });
  await page.evaluate(() => window.__vtShell.rail.openPlace('styles'));
  await choose(page, 'apa');
  await waitNote(page, /^APA 7 citations/);
  assert.equal(await page.evaluate((key) => window.__vtShell.library.getRecord(key).referenceFields.complete, KEY), true);
  await page.close();
});

test('the Styles place without a manuscript, and the style chosen kept across a reload', async () => {
  const page = await suite.pages.open({ storage: STYLES_ON });
  await page.evaluate(() => window.__vtShell.views.styles.render());
  assert.equal(await page.evaluate(() => document.getElementById('stylesPanel').textContent.trim()), 'Open a manuscript to set it in a journal’s style.');
  await page.close();
  const again = await openSample({ storage: { ...STYLES_ON, vt_doriv_article_style_v1: '"chicago"' } });
  await waitNote(again, /^Chicago citations/);
  assert.equal(await again.evaluate(() => document.querySelector('.article-sheet').dataset.styleName), 'Chicago');
  await again.close();
});
