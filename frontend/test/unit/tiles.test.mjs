// The count tiles' logic without a page: the issue list, limits, journal sections, keyword terms
// and suggestions, the body split by section, display entries, tile faces and the tile job store.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { memoryStorage } from '../support/memory-storage.mjs';

globalThis.localStorage = memoryStorage();
const { issueCount, issueGroups } = await import('../../src/issue-list.js');
const { limitOf, limitSentence, setLimit, tileLimitText } = await import('../../src/limits.js');
const { journalSectionsOf, setCountedIn, withJournalSections } = await import('../../src/journal-sections.js');
const { filterSuggestions, keywordsVerdict, termsOf } = await import('../../src/tile-keywords.js');
const { splitBySection } = await import('../../src/tile-length.js');
const { displayEntries, displayVerdicts, namesText, figuresTile, tablesTile } = await import('../../src/tile-display.js');
const { badgeOf, barOf, stateOf } = await import('../../src/count-tiles.js');
const { createTileHost, rowProblems } = await import('../../src/tile-host.js');
const { chipTip, splitItem } = await import('../../src/review-summary.js');

beforeEach(() => {
  globalThis.localStorage = memoryStorage();
});

const usage = (fields) => ({ defined: [], referenced: [], definedNotReferenced: [], referencedNotDefined: [], mentions: {}, ...fields });

test('issue group texts', () => {
  const counts = { abstractWords: 320, bodyWords: 4200, references: 12, tables: 1, figures: 5, keywords: [{ text: 'a' }] };
  const crosscheck = {
    references: { available: true, uncited: [4, 9], citationsWithoutMatch: 1 },
    figures: usage({ definedNotReferenced: [2], referencedNotDefined: [6] }),
    tables: usage({ referencedNotDefined: [3] }),
    authors: {
      available: true, verified: true,
      authors: [{ name: 'A. One', affiliations: ['Uni X'] }, { name: 'B. Two', affiliations: [] }],
      affiliations: ['Uni X', 'Lab Y'],
    },
    invariants: [{ id: 'figures.order', message: 'Figure 3 is first mentioned before Figure 2' }],
    numbers: [{ summary: 'A percentage does not match', places: [{ label: 'Table 1' }, { label: 'Results' }] }],
  };
  assert.deepEqual(issueGroups(counts, crosscheck, { numbers: true }), [
    { title: 'Length & count limits', items: ['Abstract: 320 words — over the limit of 300 words (by 20)',
      'Article: 4,200 words — over the limit of 3,500 words (by 700)', 'Figures: 5 — over the limit of 4 (by 1)'] },
    { title: 'Authors & affiliations', items: ['B. Two — no affiliation listed', 'Lab Y — not linked to any author'] },
    { title: 'Citations & references', items: ['Reference [4] is never cited in the text', 'Reference [9] is never cited in the text',
      '1 in-text citation has no matching reference entry'] },
    { title: 'Figures & tables', items: ['Figure 2 is defined but never referenced in the text', 'Figure 6 is referenced but has no caption',
      'Table 3 is referenced but has no caption'] },
    { title: 'Internal consistency', items: ['Figure 3 is first mentioned before Figure 2'] },
    { title: 'Inconsistent numbers', items: ['A percentage does not match — Table 1 · Results'] },
  ]);
  // Unverified authors, numbers not asked for, several unmatched citations, no counts yet.
  const other = issueGroups(null, {
    ...crosscheck, authors: { ...crosscheck.authors, verified: false }, references: { available: true, uncited: [], citationsWithoutMatch: 3 },
  });
  assert.deepEqual(other.map((g) => g.title), ['Citations & references', 'Figures & tables', 'Internal consistency']);
  assert.deepEqual(other[0].items, ['3 in-text citations have no matching reference entry']);
  // The display counts fall back to the captioned items; references not available give nothing.
  assert.deepEqual(issueGroups({}, { figures: usage({ defined: [1, 2, 3, 4, 5] }), references: { available: false, uncited: [1] } }),
    [{ title: 'Length & count limits', items: ['Figures: 5 — over the limit of 4 (by 1)'] }]);
  assert.deepEqual(issueGroups({}, {}), []);
  assert.deepEqual(splitItem('B. Two — no affiliation listed — really'), ['B. Two', 'no affiliation listed — really']);
  assert.equal(chipTip(['a', 'b', 'c', 'd', 'e']), 'a\nb\nc\n… and 2 more');
});

test('limits keep only what differs from the typical one, and say whose they are', () => {
  assert.equal(tileLimitText('abstract', 320), '320 words · 20 over the limit of 300');
  assert.equal(limitSentence('abstract', 320), '320 words · 20 over the usual limit of 300');
  setLimit('abstract', 250);
  assert.equal(localStorage.getItem('vt_doriv_limits_v1'), '{"abstract":250}');
  assert.equal(limitSentence('abstract', 1), '1 word · within your limit of 250');
  assert.equal(tileLimitText('abstract', 320), '320 words · 70 over your limit of 250');
  setLimit('abstract', 300);
  assert.equal(localStorage.getItem('vt_doriv_limits_v1'), null, 'the typical limit is not stored');
  assert.equal(limitSentence('abstract', 200), '200 words · within the usual limit of 300');
  setLimit('body', 2.5);
  assert.equal(limitOf('body'), 3500, 'not a whole number: the typical limit');
  localStorage.setItem('vt_doriv_limits_v1', '{"tables":7,"pages":3,"figures":-1,"body":"9"}');
  assert.deepEqual([limitOf('tables'), limitOf('figures'), limitOf('body'), limitOf('pages')], [7, 4, 3500, null]);
  assert.equal(limitSentence('references', 1250, 1000), '1,250 references · 250 over your limit of 1,000');
});

const HIGHLIGHTS = ['Room light delayed sleep onset.', 'Melatonin onset moved with it.'];

function articleWithFront() {
  return {
    frontMatter: [
      { head: 'Highlights', paragraphs: [], items: HIGHLIGHTS },
      { head: 'Article information', paragraphs: ['Received 1 May.'] },
      { head: 'Graphical abstract', paragraphs: ['A picture.'], figure: { page: 1 } },
      { head: 'Highlights:', paragraphs: ['Twice.'] },
    ],
    sections: [
      { head: '1. Funding statement:', paragraphs: ['Funded by nobody at all.'] },
      { head: 'Introduction', paragraphs: ['Adolescents fall asleep later than children and adults while school starts early.'] },
      { head: 'Data sharing', paragraphs: ['Data on request.'] },
    ],
  };
}

test('journal sections: found apart from the counted text, and added where the user counts them', () => {
  const counts = { abstractWords: 290, bodyWords: 3000, abstractText: 'An abstract.', bodyText: 'Introduction Adolescents fall asleep later than children and adults while school starts early.' };
  const article = articleWithFront();
  const found = journalSectionsOf(article, counts);
  assert.deepEqual(found.map((s) => [s.name, s.key, s.words]), [['Highlights', 'highlights', 10], ['Funding statement', 'funding statement', 5]]);
  assert.equal(withJournalSections(counts, article), counts, 'no choice made: unchanged');
  setCountedIn('HIGHLIGHTS', 'abstract');
  const added = withJournalSections(counts, article);
  assert.equal(added.abstractWords, 300);
  assert.equal(added.bodyWords, 3000);
  assert.deepEqual(added.journalSections.abstract.map((s) => s.name), ['Highlights']);
  const record = { counts, article, crosscheck: {} };
  assert.equal(issueCount(record), 0, 'at the limit');
  setCountedIn('Funding statement', 'abstract');
  assert.equal(issueCount(record), 1, 'the library count follows the chosen sections');
  setCountedIn('Highlights', 'none');
  setCountedIn('funding  statement', 'none');
  assert.equal(localStorage.getItem('vt_doriv_journal_sections_v1'), null);
});

test('keywords already in the title, plural folded', () => {
  assert.deepEqual(termsOf('Prostate cancers, the study of glass'), ['prostate', 'cancer', 'glass']);
  const title = 'Electroporation of prostate cancer';
  assert.deepEqual(keywordsVerdict([{ text: 'Electroporation' }, { text: 'Prostate cancers' }], title),
    { verdict: '2 keywords already in the title', tone: 'warn' });
  assert.deepEqual(keywordsVerdict([{ text: 'Electroporation' }, { text: 'gene therapy' }], title),
    { verdict: '1 keyword already in the title', tone: 'warn' });
  assert.deepEqual(keywordsVerdict(['tumour ablation'], title), { verdict: 'Each keyword adds a term beyond the title', tone: 'ok' });
});

test('keyword suggestions keep short whole phrases of the abstract that add a term', () => {
  const abstract = 'Sleep onset was measured by wrist actigraphy; salivary melatonin was sampled hourly in the evening.';
  const kept = filterSuggestions({
    suggestions: [
      { keyword: '  “wrist   actigraphy”', why: ' how ' },
      { keyword: 'melatonin was sampled hourly in the', why: 'six words' },
      { keyword: 'circadian rhythm', why: 'absent' },
      { keyword: 'Sleep onset.', why: 'listed' },
      { keyword: 'actigraph', why: 'not a whole phrase' },
      { keyword: 'Wrist actigraphy', why: 'again' },
      { keyword: 'salivary melatonin,', why: 'biomarker' },
      { keyword: 'evening', why: 'in the title' },
    ],
  }, {
    title: 'Evening light', keywords: [{ text: 'sleep onset' }], abstract,
    docText: `${abstract} Wrist actigraphy again, and wrist-actigraphy.`,
  });
  assert.deepEqual(kept, [
    { keyword: 'wrist actigraphy', why: 'how', uses: 3 },
    { keyword: 'salivary melatonin', why: 'biomarker', uses: 1 },
  ]);
  const many = { suggestions: ['a1', 'b2', 'c3', 'd4', 'e5', 'f6'].map((keyword) => ({ keyword })) };
  assert.equal(filterSuggestions(many, { title: '', keywords: [], abstract: 'a1 b2 c3 d4 e5 f6' }).length, 5);
  assert.deepEqual(filterSuggestions('nonsense', { title: '', keywords: [], abstract: 'x' }), []);
});

test('body split by section', () => {
  const sections = [
    { label: 'Introduction', level: 1 }, { label: 'Methods', level: 1 }, { label: 'Participants', level: 2 },
    { label: 'Statistical analysis', level: 2 }, { label: 'Pre-registration', level: 2 }, { label: 'Ignored', level: 0 },
    { label: 'Results' },
  ];
  const text = 'A short opening line.\n\n1 Introduction\nAdolescents sleep late. Earlier Methods differ.\n\n'
    + '2 Methods\n\n2.1 Participants\nWe enrolled 42 pupils.\n\nStatistical  analysis\nMixed models.\n\n'
    + 'Pre - registration\nThe plan was filed.\n\nRESULTS\nBright light delayed sleep.';
  const parts = splitBySection(text, sections);
  assert.deepEqual(parts.map((p) => [p.name, p.words]), [
    ['Opening', 4],
    ['Introduction', 8],
    ['Methods › Participants', 8],
    ['Methods › Statistical analysis', 4],
    ['Methods › Pre-registration', 7],
    ['Results', 5],
  ]);
  assert.ok(parts[2].text.startsWith('2 Methods'), 'an empty heading starts the next section, from its number');
  assert.equal(parts.reduce((n, p) => n + p.words, 0), text.split(/\s+/).length, 'every word in one section');
  const exact = splitBySection('Intro.\n\nRESULTS\nBright.\n\nResults\nDim.', [{ label: 'Results' }]);
  assert.deepEqual(exact.map((p) => p.text), ['Intro.\n\nRESULTS\nBright.', 'Results\nDim.'], 'an exact match is preferred to one in another case');
  assert.deepEqual(splitBySection('Plain text, no heading.', sections).map((p) => p.name), ['Body text']);
  assert.deepEqual(splitBySection('We used Methods that were new.', [{ label: 'Methods' }]).map((p) => p.name), ['Body text'],
    'a heading word inside a sentence is no heading');
});

test('display entries: captioned or mentioned numbers, with the two verdicts', () => {
  const crosscheck = {
    figures: usage({ defined: [1, 2, 3], referenced: [1, 3, 4], mentions: { 1: [{ snippet: 'see Figure 1', page: 2 }], 4: [{ snippet: 'Figure 4 shows', page: 3 }] } }),
  };
  const entries = displayEntries(crosscheck, 'figures', { displayItems: [{ kind: 'figure', number: 2, caption: 'Arms' }] });
  assert.deepEqual(entries.map((e) => [e.name, e.captioned, e.referenced, e.mentions.length, e.caption]),
    [['Figure 1', true, true, 1, ''], ['Figure 2', true, false, 0, 'Arms'], ['Figure 3', true, true, 0, ''], ['Figure 4', false, true, 1, '']]);
  const nouns = { one: 'figure', every: 'Every figure' };
  const v = displayVerdicts(entries, nouns);
  assert.deepEqual([v.mentions, v.captions], [
    { verdict: 'Figure 2 is never mentioned in the text', tone: 'warn' },
    { verdict: 'Figure 4 is mentioned in the text, but no caption was found', tone: 'bad' },
  ]);
  assert.equal(figuresTile.tile({ crosscheck, counts: { figures: 3 } }).issues, 2);
  assert.deepEqual(displayVerdicts(entries.slice(0, 1), nouns).mentions, { verdict: 'The figure is mentioned in the text', tone: 'ok' });
  assert.deepEqual(['A', 'A,B', 'A,B,C', 'A,B,C,D,E'].map((s) => namesText(s.split(','))),
    ['A', 'A and B', 'A, B and C', 'A, B and C and 2 more']);
  const supplement = { tables: usage({ defined: [1], referenced: [1], supplementary: [{ kind: 'table', label: 'Table S1' }, { kind: 'table', label: 'Table S2' }] }) };
  assert.equal(figuresTile.tile({ crosscheck: supplement, counts: {} }).note, '');
  assert.deepEqual(tablesTile.tile({ crosscheck: supplement, counts: {} }), { value: 1, issues: 0, note: 'plus 2 supplementary in this PDF' });
  assert.deepEqual(tablesTile.pane.areas({ crosscheck: supplement, counts: {} }).map((r) => [r.label, r.verdict, r.tone]), [
    ['Mentions in the text', 'The table is mentioned in the text', 'ok'],
    ['Captions', 'Every table mentioned has a caption', 'ok'],
    ['Supplementary material', '2 supplementary tables in this PDF, counted apart from the main ones', 'info'],
  ]);
  assert.equal(tablesTile.pane.empty({ crosscheck: {}, counts: {} }), 'No tables detected.');
});

test('tile faces: the bar, the state shown and the badge', () => {
  assert.deepEqual(barOf(320, 300), { fill: 300 / 320, over: 20 / 320 });
  assert.deepEqual(barOf(0, 0), { fill: 0, over: 0 });
  assert.deepEqual(barOf(null, 4), { fill: 0, over: 0 });
  const review = { abstract: { state: 'needs_review', note: 'The two readings differ.' } };
  const cases = [
    [{ key: 'abstract', value: 194 }, review, { text: 'check', title: 'The two readings differ.' }],
    [{ key: 'abstract', value: 194, tentative: true }, review, null],
    [{ key: 'abstract', value: 194, issues: 1 }, review, null],
    [{ key: 'keywords', value: 0, missing: { reason: 'keywords.not-analyzed', note: 'n' } }, {}, { text: 'not read', title: 'n' }],
    [{ key: 'keywords', value: 0 }, { keywords: { state: 'unavailable', reason: 'keywords.none-printed', note: 'none' } }, { text: 'not found', title: 'none' }],
    [{ key: 'keywords', value: 0 }, { keywords: { state: 'unavailable', reason: 'keywords.not-read' } }, { text: 'not read', title: '' }],
    [{ key: 'authors', pending: true, value: null }, review, { spin: true, text: 'reading…', title: 'Still reading the authors from the title page; the number appears when that is done.' }],
    [{ key: 'abstract', value: 194 }, { abstract: { state: 'verified' } }, null],
  ];
  for (const [face, tiles, badge] of cases) assert.deepEqual(badgeOf(face, stateOf(face, tiles), null), badge, JSON.stringify(face));
  assert.deepEqual(badgeOf({ key: 'keywords' }, null, { text: 'suggesting…', title: 't' }), { spin: true, text: 'suggesting…', title: 't' });
});

test('area rows are checked, and the tile job store drops its oldest entries when full', async () => {
  assert.deepEqual(rowProblems([]), ['areas(…) must return at least one row']);
  assert.deepEqual(rowProblems([{ key: 'k', label: '', verdict: 'v', tone: 'good', open: {}, action: { label: 'Go' } }]), [
    'row 0: label missing', 'row 0: tone good is not one of ok, warn, bad, info',
    'row 0: open must be a view ({ title, build }) or null', 'row 0: action must be { label, run }']);
  assert.deepEqual(rowProblems([{ key: 'k', label: 'l', verdict: 'v', tone: 'ok', open: null }]), []);

  const old = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`old-${i}.pdf:1`, { sig: 's', at: i, result: { pad: 'x'.repeat(200) } }]));
  globalThis.localStorage = memoryStorage({ quota: 9000, initial: { vt_doriv_tile_jobs_v1: JSON.stringify({ keywords: old }) } });
  const ctx = { pdfKey: 'new.pdf:2', counts: { title: 'T' } };
  const refreshed = [];
  const def = {
    key: 'keywords',
    job: { chip: { text: 'suggesting…' }, ready: () => true, sig: (c) => c.counts.title, run: async (c, { llm }) => ({ answer: await llm() }) },
  };
  const host = createTileHost({ getCtx: () => ctx, chatComplete: async () => 'fine', refresh: (key) => refreshed.push(key) });
  host.autoRun([def], () => true);
  assert.deepEqual(host.running(def), { text: 'suggesting…' });
  await new Promise((resolve) => setTimeout(resolve, 10));
  const stored = JSON.parse(localStorage.getItem('vt_doriv_tile_jobs_v1')).keywords;
  assert.deepEqual(stored['new.pdf:2'].result, { answer: 'fine' });
  assert.ok(!('old-0.pdf:1' in stored) && 'old-39.pdf:1' in stored, 'the oldest went first');
  assert.deepEqual(refreshed, ['keywords', 'keywords'], 'marked running, then done');
  host.autoRun([def], () => true);
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(refreshed.length, 2, 'once per tile and manuscript');
});
