// The four report documents built from stored results, and what a report becomes outside the
// window: its slug and file name, its copied text and its mail link.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { setLimit } from '../../src/limits.js';
import {
  affiliationRow, aiReviewReport, articleOverviewReport, authorRow, commentsReport, guidelinesReport, laneCoverage, wordingMap,
} from '../../src/report-documents.js';
import { copyText, mailtoLink, pageTitle, reportFileName, reportSlug } from '../../src/report-export.js';
import { memoryStorage } from '../support/memory-storage.mjs';

beforeEach(() => {
  globalThis.localStorage = memoryStorage();
});

const section = (report, title) => report.sections.find((s) => s.title === title);
const rowOf = (report, label) => section(report, 'Manuscript overview').stats.find((r) => r.label === label);

test('312 words are 12 over the usual limit, and 62 over your limit of 250', () => {
  const counts = { abstractWords: 312, bodyWords: 2000, tiles: {} };
  const row = rowOf(articleOverviewReport({ counts }), 'Abstract');
  assert.deepEqual([row.status, row.value, row.note], ['over', '312', '12 over the usual limit of 300 words']);
  setLimit('abstract', 250);
  assert.equal(rowOf(articleOverviewReport({ counts }), 'Abstract').note, '62 over your limit of 250 words');
  assert.equal(rowOf(articleOverviewReport({ counts }), 'Article').note, 'Within the usual limit of 3,500 words');
});

test('a stats row reads the tile state first, then the limit; the lead counts what is over and what to check', () => {
  const counts = {
    authors: 4, abstractWords: 400, bodyWords: 4000, references: 12, keywords: [], tables: 1,
    tiles: {
      authors: { state: 'needs_review', note: null },
      references: { state: 'unavailable', note: 'The list was cut off.' },
      body: { state: 'verified' },
    },
  };
  const report = articleOverviewReport({ counts, crosscheck: { authors: { available: false } } });
  const rows = Object.fromEntries(section(report, 'Manuscript overview').stats.map((r) => [r.label, [r.status, r.value, r.note]]));
  assert.deepEqual(rows, {
    Authors: ['check', '4', 'Check this count against the manuscript.'],
    Affiliations: ['na', null, 'Could not be read.'],
    Abstract: ['over', '400', '100 over the usual limit of 300 words'],
    Article: ['over', '4,000', '500 over the usual limit of 3,500 words'],
    References: ['check', '12', 'The list was cut off.'],
    Keywords: ['ok', '0', 'Within the usual limit of 6'],
    Tables: ['ok', '1', 'Within the usual limit of 4'],
    Figures: ['na', null, 'Could not be read.'],
  });
  assert.equal(section(report, 'Manuscript overview').lead, '2 counts over their usual limit, and 2 counts to check against the manuscript.');
  const one = articleOverviewReport({ counts: { abstractWords: 400, tiles: {} } });
  assert.equal(section(one, 'Manuscript overview').lead, '1 count over its usual limit.');
  const calm = articleOverviewReport({ counts: { authors: 3, abstractWords: 10, tiles: {} } });
  assert.equal(section(calm, 'Manuscript overview').lead, 'Every count is within its usual limit.');
  assert.equal(rowOf(calm, 'Authors').note, 'No usual limit.');
});

test('the author look-up rows name what was found and what the printed iD is', () => {
  const cases = [
    [{ error: 'timed out' }, null, ['Not checked: a database did not answer', '', '', '']],
    [null, '0000-0001-2345-6789', ['Not found', '', '0000-0001-2345-6789 (printed)', '']],
    [{ none: true, printed: { orcid: 'https://orcid.org/0000-0001-2345-6789', status: 'other', name: 'A. Other' } }, null,
      ['Not found', '', '0000-0001-2345-6789 (printed; registered to A. Other)', '']],
    [{ none: true, printed: { orcid: '0000-0001-2345-6789', status: 'unregistered' } }, null, ['Not found', '', '0000-0001-2345-6789 (printed; unregistered)', '']],
    [{ ambiguous: true, registry: 'orcid' }, null, ['Several matches', 'ORCID', '', '']],
    [{ match: 'orcid', registry: 'orcid', works: 12, printed: { orcid: '0000-0001-2345-6789', status: 'confirmed' } }, null,
      ['Verified by ORCID', 'ORCID', '0000-0001-2345-6789 (printed; registered to this author)', '12']],
    [{ match: 'institution', institution: 'Northbridge University', works: 1234, orcid: 'https://orcid.org/0000-0002-0000-0001' }, null,
      ['Verified at Northbridge University', 'OpenAlex', '0000-0002-0000-0001', '1234']],
    [{ match: 'name', registry: 'semanticscholar', printed: { orcid: '0000-0001-2345-6789', status: 'other' } }, null,
      ['Possible match (by name only)', 'Semantic Scholar', '0000-0001-2345-6789 (printed; registered to someone else)', '']],
  ];
  for (const [answer, printed, expected] of cases) assert.deepEqual(authorRow('Ana Lee', answer, printed), ['Ana Lee', ...expected], JSON.stringify(answer));
  const none = articleOverviewReport({});
  assert.deepEqual(section(none, 'Authors looked up in research databases').paragraphs,
    ['Not checked yet. The look-up runs when the Authors tile is included in Customize.']);
});

test('the affiliation rows give ROR’s confident match or what to compare', () => {
  const cases = [
    [null, ['Could not be reached', '', '']],
    [{ status: 'error' }, ['Could not be reached', '', '']],
    [{ status: 'matched', id: 'https://ror.org/01', name: 'Northbridge University', location: ['Northbridge', 'United Kingdom'], namePresent: true },
      ['Northbridge University (https://ror.org/01)', 'Northbridge; United Kingdom', 'A registered name is printed']],
    [{ status: 'matched', id: 'https://ror.org/02', name: 'Calder Hospital', names: ['Calder Hospital', 'Calder Infirmary'], namePresent: false },
      ['Calder Hospital (https://ror.org/02)', '', 'Printed differently: compare with Calder Hospital; Calder Infirmary']],
    [{ status: 'matched', name: 'Eastmoor College', namePresent: false }, ['Eastmoor College', '', 'Printed differently: compare with Eastmoor College']],
    [{ status: 'unmatched', suggestions: [{ id: 'x', name: 'One' }, { id: 'y', name: 'Two' }] },
      ['No confident match', '', 'Suggested by ROR (not certain): One; Two. Compare with the institution’s preferred name.']],
    [{ status: 'unmatched' }, ['No confident match', '', 'Compare with the institution’s preferred name.']],
  ];
  for (const [result, expected] of cases) assert.deepEqual(affiliationRow('Dept X', result), ['Dept X', ...expected], JSON.stringify(result));
  const checked = articleOverviewReport({ affiliationRecord: { texts: ['Dept X'], results: [{ status: 'unmatched' }] } });
  assert.match(section(checked, 'Affiliation checks').paragraphs[1], /^ROR could not confidently match/);
});

const REFS = [
  { number: 1, authors: 'Lee A, Park B.', title: 'Light at night', detail: 'J Sleep. 2020;1:1-9', mentions: [{ page: 2 }, { page: 3 }] },
  { number: 2, authors: 'Ng C', title: '', detail: 'Clin Rhythms. 2019', cited: 0, mentions: [] },
  { number: 3, authors: 'Ode D', title: 'Why sleep?', detail: 'Book', cited: 1 },
];
const refCrosscheck = { references: { available: true, references: REFS, uncited: [2, 3], citationsWithoutMatch: 1 }, authors: { available: true, verified: true, authors: [] } };

test('a reference list without stored checks is “Not checked yet” and has no pattern sections', () => {
  const report = articleOverviewReport({ crosscheck: refCrosscheck });
  assert.deepEqual(section(report, 'Reference checks').table.rows, [
    ['References in the list', '3'], ['Not cited in the text', '2 ([2], [3])'], ['Citations missing from the list', '1'],
    ['Looked up in Crossref and OpenAlex', 'Not checked yet'],
  ]);
  assert.equal(section(report, 'Frequently cited authors'), undefined);
  assert.deepEqual(section(report, 'Reference list').table.rows, [
    ['1. Lee A, Park B. Light at night. J Sleep. 2020;1:1-9', 'Cited 2×.'],
    ['2. Ng C. Clin Rhythms. 2019', 'Not cited in the text.'],
    ['3. Ode D. Why sleep? Book', 'Cited 1×.'],
  ]);
});

test('stored reference checks give the registry rows, the findings per entry and the patterns', () => {
  const record = { version: 3, results: {
    1: { status: 'verified', details: 'mismatch', retraction: 'clear', fields: [{ field: 'year', status: 'mismatch', registry: '2021' }, { field: 'title', status: 'minor' }],
      crossref: { title: 'Light at night', authors: ['Lee A', 'Park B'], journal: 'J Sleep', year: 2021 } },
    2: { status: 'verified', details: 'match', retraction: 'clear', crossref: { title: 'Rhythm and school', authors: ['Ng C', 'Lee A'], journal: 'J Sleep', year: 2019 } },
  } };
  const report = articleOverviewReport({ crosscheck: refCrosscheck, referenceRecord: record });
  const rows = Object.fromEntries(section(report, 'Reference checks').table.rows);
  assert.equal(rows['Looked up in Crossref and OpenAlex'], '2 of 3');
  assert.equal(rows['Found in a registry'], '2');
  assert.equal(rows['Details differ from the registry record'], '1');
  assert.deepEqual(section(report, 'Reference list').table.rows.map((r) => r[1]), [
    'Cited 2×. Found in a registry. Year differs (registry: 2021). Title differs slightly.',
    'Not cited in the text. Found in a registry.',
    'Cited 1×. Not looked up.',
  ]);
  assert.equal(section(report, 'Reference list').table.rows[1][0], '2. Ng C. Rhythm and school. Clin Rhythms. 2019');
  assert.deepEqual(section(report, 'Frequently cited authors').table.rows, [['Lee A', '2', '']]);
  assert.deepEqual(section(report, 'Publication years').table.rows, [['2019', '1'], ['2021', '1']]);
  assert.equal(section(report, 'Frequently cited journals and sources').footnote, 'Sources from the registry records of 2 of 3 references; those cited more than once are listed.');
});

test('tables and figures list captions and the pages that mention them', () => {
  const crosscheck = {
    figures: { defined: [1, 2], referenced: [1, 3], mentions: { 1: [{ page: 2 }, { page: 1 }, { page: 2 }, { page: 0 }] } },
    tables: { defined: [1], referenced: [], mentions: { 1: [{ page: 4 }] } },
  };
  const article = { displayItems: [{ kind: 'figure', number: 1, caption: 'Sleep onset' }] };
  assert.deepEqual(section(articleOverviewReport({ crosscheck, article }), 'Tables and figures').table.rows, [
    ['Figure 1', 'Sleep onset', 'Mentioned (pp. 1, 2)'],
    ['Figure 2', 'Caption not read', 'Not mentioned in the text'],
    ['Figure 3', 'No caption found', 'Mentioned'],
    ['Table 1', 'Caption not read', 'Mentioned (p. 4)'],
  ]);
  assert.deepEqual(section(articleOverviewReport({}), 'Tables and figures').paragraphs, ['No tables or figures were found.']);
});

const guide = (sections, extra = {}) => ({ id: 'consort', name: 'CONSORT', url: 'https://example.org/consort', sections, ...extra });
const item = (id, status, extra = {}) => ({ item_id: id, name: `Item ${id}`, question: `Does it ${id}?`, status, comment: `Note ${id}`, evidence: '', where: '', ...extra });

test('each guideline lane says how far it ran; each guide is a section of its items', () => {
  const complete = { guides: [guide([{ section: 'Methods', items: [item('M1', 'yes'), item('M2', 'no', { evidence: 'we randomised', where: 'Methods' })] }])] };
  const partial = { guides: [guide([{ section: 'Title', items: [item('T1', 'odd')] }, { section: 'Results', items: null }], { matchReason: 'A randomised trial.' })] };
  const lanes = [
    { id: 'essential-guidelines', label: 'Essential guidelines', enabled: true, result: complete },
    { id: 'matched-guidelines', label: 'Matched guidelines', enabled: true, result: partial },
    { id: 'statistics-guidelines', label: 'Statistics guidelines', enabled: false, result: complete },
  ];
  assert.deepEqual([
    { enabled: true, result: null }, { enabled: true, result: { guides: [] } },
  ].map(laneCoverage), ['Not run yet. Run it from the Checks tab.', 'No guideline applied to this manuscript.']);
  const wording = new Map([['consort\0M2', 'Describe the randomisation.']]);
  const report = guidelinesReport({ lanes, wording: (g, i) => wording.get(`${g}\0${i}`) ?? '' });
  assert.deepEqual(section(report, 'Coverage of this report').table.rows, [
    ['Essential guidelines', 'Complete: 1 guideline.'],
    ['Matched guidelines', 'Partly complete; only the findings available are included.'],
    ['Statistics guidelines', 'Switched off in Customize.'],
  ]);
  assert.deepEqual(report.sections.map((s) => [s.title, s.nav?.level ?? 1, s.nav?.group ?? null]), [
    ['Coverage of this report', 1, null],
    ['Essential guidelines · CONSORT', 2, 'Essential guidelines'],
    ['Matched guidelines · CONSORT', 2, 'Matched guidelines'],
    ['Statistics guidelines', 1, null],
  ]);
  const [m1, m2] = report.sections[1].guideItems;
  assert.deepEqual([m1.statusLabel, m2.statusLabel, m2.evidence, m2.source, m1.source], ['Met', 'Not met', { quote: 'we randomised', where: 'Methods' }, 'Describe the randomisation.', '']);
  assert.equal(report.sections[1].footnote, 'Guideline: https://example.org/consort');
  assert.deepEqual(report.sections[2].paragraphs, ['Why it applies: A randomised trial.', 'Not judged yet: Results.']);
  assert.equal(report.sections[2].guideItems[0].statusLabel, 'Not judged');
});

test('the wording map keeps only verified items that quote the guideline', () => {
  const records = [{ id: 'g', Checklist: [{ section: 'S', items: [
    { item_id: 'a', item_source_verified: true, item_source_quote: 'Say it.' },
    { item_id: 'b', item_source_verified: 'TRUE', item_source_quote: 'Say more.' },
    { item_id: 'c', item_source_verified: false, item_source_quote: 'Not verified.' },
    { item_id: 'd', item_source_verified: true, item_source_quote: ' ' },
  ] }] }];
  assert.deepEqual([...wordingMap(records)], [['g\0a', 'Say it.'], ['g\0b', 'Say more.']]);
});

test('the AI review report: switched off, not written, or the stored review point by point', () => {
  assert.deepEqual(aiReviewReport({ enabled: false, stored: null }).sections[0].paragraphs, ['The AI review is switched off in Customize.']);
  assert.match(aiReviewReport({ stored: null }).sections[0].paragraphs[0], /^Not written yet\. Write the review in the AI review place \((⌘|Ctrl\+)4\)/);
  const stored = { at: '2026-03-05T10:00:00Z', review: {
    overall: '',
    strengths: [{ title: 'Clear design', why: 'A crossover.', quote: 'each pupil was their own control', where: 'Methods' }],
    major: [{ title: 'Small sample', why: 'Only 42 pupils.', respond: 'Add a power calculation.', quote: '', where: '',
      related: [{ n: 1, title: 'Light in schools', year: 2020 }, { n: 2, title: 'Teen sleep', year: null }] }],
    minor: [],
    related: [{ title: 'Light in schools', url: 'https://doi.org/10.1/x', year: 2020, venue: 'Sleep' }],
  } };
  const report = aiReviewReport({ stored });
  assert.deepEqual(report.sections.map((s) => s.title), ['Overall assessment', 'Strengths of the manuscript', 'Major comments', 'Minor comments', 'Published work in view']);
  assert.deepEqual(report.sections[0].paragraphs, ['The model wrote no overall assessment.']);
  assert.match(report.sections[0].footnote, /^Written 5 March 2026 by the AI model on this (Mac|computer)\.$/);
  assert.deepEqual(report.sections[2].guideItems[0], {
    label: '1. Small sample', note: 'Only 42 pupils. Compared with: Light in schools (2020); Teen sleep.', respond: 'Add a power calculation.', evidence: { quote: '', where: '' },
  });
  assert.deepEqual(report.sections[3].paragraphs, ['None.']);
  assert.deepEqual(report.sections[4].table.rows, [['Light in schools', 'Sleep', '2020', 'https://doi.org/10.1/x']]);
});

test('the comments report: switched off, nothing written, or the notes, bookmarks and answered forms', () => {
  assert.deepEqual(commentsReport({ commentsOn: false, questionsOn: false }).sections[0].paragraphs, ['Comment and Questions are switched off in Customize.']);
  assert.match(commentsReport({ comments: null }).sections[0].paragraphs[0], /^Nothing written yet\./);
  const comments = {
    notepad: '  First line\nsecond line  ',
    bookmarks: [{ quote: 'Melatonin fell', page: 2, tag: 'Results', reaction: 'idea', comment: 'Check the dose.' }, { quote: 'Pupils wore actigraphs', page: null, tag: '', reaction: '', comment: '' }],
    forms: [{ name: 'Trial form', items: [{ section: 'General', question: 'Is it clear?', answer: 'Yes.' }] }],
  };
  const report = commentsReport({ comments, reactionLabel: (k) => ({ idea: 'Idea' })[k] ?? '' });
  assert.deepEqual(report.sections.map((s) => [s.title, s.nav?.label ?? s.title, s.nav?.group ?? null]), [
    ['Notes', 'Notes', null], ['Bookmarked passages', 'Bookmarks', null], ['My review questions · Trial form', 'Trial form', 'My review questions'],
  ]);
  assert.equal(report.sections[0].text, 'First line\nsecond line');
  assert.deepEqual(report.sections[1].passages, [
    { quote: 'Melatonin fell', meta: 'Idea · Results', page: 'p. 2', comment: 'Check the dose.' },
    { quote: 'Pupils wore actigraphs', meta: '', page: '', comment: '' },
  ]);
});

test('a nine-word title keeps six slug words; the slug keeps ASCII words and hyphens', () => {
  const cases = [
    ['One two three four five six seven eight nine', 'one-two-three-four-five-six'],
    ['Sleep-onset in Teens: a Trial', 'sleep-onset-in-teens-a-trial'],
    ['Naïve Café   Über <b> & co', 'naive-cafe-uber-b-co'],
    ['', 'manuscript'],
    ['日本語', 'manuscript'],
  ];
  for (const [title, slug] of cases) assert.equal(reportSlug(title), slug, title);
  assert.equal(reportFileName('Article overview report', 'Sleep-onset in Teens: a Trial'), 'Vantorel Article overview - sleep-onset-in-teens-a-trial.html');
  assert.equal(pageTitle('Article overview report', 'A <b> & c'), 'Article overview report · A b  c');
});

test('the copied text joins the credit into one line and keeps at most one blank line', () => {
  assert.equal(copyText('\n REPORT\nGenerated inside\nVantorel\nTitle\n\n\n\nPurpose\n\n\nText  \n'), 'REPORT\nGenerated inside Vantorel\nTitle\n\nPurpose\n\nText');
});

test('the mail link has no recipient, the label and title as subject, and CR LF lines', () => {
  const link = mailtoLink({ label: 'Guidelines report', title: 'Light &\nsleep', path: '/home/u/Downloads/x y.html' });
  assert.match(link, /^mailto:\?subject=/);
  assert.doesNotMatch(link, /\s/);
  const params = new URLSearchParams(link.slice('mailto:?'.length));
  assert.equal(params.get('subject'), 'Guidelines report — Light & sleep');
  assert.equal(params.get('body'), ['Guidelines report', '', 'Manuscript: Light &\nsleep', 'Generated inside Vantorel', '', 'Please attach the saved report before sending:', '/home/u/Downloads/x y.html'].join('\r\n'));
});
