// Journal styles without a page: entries, citations and labels in each style's form, the plan of
// a record, citations put into a paragraph's text, and the reference reader over a fake back end.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  captionLabel, formatReference, initialsPacked, initialsWithPoints, numberList, pageRange, planStyle,
} from '../../src/journal-styles.js';
import { placeCitations, readReferenceFieldsFor } from '../../src/styles-sheet.js';
import { referenceFieldsAnswer } from '../../src/mock-core.js';

const NUMBERED = ['apa', 'ama', 'vancouver', 'ieee', 'nature', 'chicago'];
// Segments as one line: *italic*, **bold**.
const written = (segments) => (segments ? segments.map((s) => (s.i ? `*${s.text}*` : s.b ? `**${s.text}**` : s.text)).join('') : null);
const person = (family, given) => ({ family, given });

const ARTICLE = {
  kind: 'article', authors: [person('Smith', 'Jean-Paul'), person('Jones', 'AB')], year: '2019', title: 'Title of the work.',
  container: 'J Clin Epi.', volume: '12', issue: '3', pages: '45-67', doi: 'https://dx.doi.org/10.1000/xyz',
};
const CHAPTER = {
  kind: 'chapter', authors: [person('Lee', 'K')], year: '2018', title: 'Why sleep?', container: 'Handbook of Sleep',
  editors: [person('Ray', 'P'), person('Oda', 'M')], pages: '100-9', publisher: 'North Press.', place: 'Leeds',
};
const BOOK = {
  kind: 'book', group: 'World Sleep Society', year: '2020', title: 'Sleep in schools.', edition: '2nd', publisher: 'WSS Press', place: 'Geneva',
};

const GOLDEN = {
  article: {
    apa: 'Smith, J.-P., & Jones, A. B. (2019). Title of the work. *J Clin Epi*, *12*(3), 45–67. https://doi.org/10.1000/xyz',
    ama: 'Smith JP, Jones AB. Title of the work. *J Clin Epi*. 2019;12(3):45-67. doi:10.1000/xyz',
    vancouver: 'Smith JP, Jones AB. Title of the work. J Clin Epi. 2019;12(3):45-67. doi:10.1000/xyz',
    ieee: 'J.-P. Smith and A. B. Jones, “Title of the work,” *J Clin Epi*, vol. 12, no. 3, pp. 45–67, 2019, doi: 10.1000/xyz.',
    nature: 'Smith, J.-P. & Jones, A. B. Title of the work. *J Clin Epi* **12**, 45–67 (2019). https://doi.org/10.1000/xyz',
    chicago: 'Smith, Jean-Paul, and A. B. Jones. 2019. “Title of the work.” *J Clin Epi* 12 (3): 45–67. https://doi.org/10.1000/xyz.',
  },
  chapter: {
    apa: 'Lee, K. (2018). Why sleep? In P. Ray, M. Oda (Eds.), *Handbook of Sleep* (pp. 100–109). North Press.',
    ama: 'Lee K. Why sleep? In: Ray P, Oda M, eds. *Handbook of Sleep*. North Press; 2018:100-109.',
    vancouver: 'Lee K. Why sleep? In: Ray P, Oda M, eds. Handbook of Sleep. Leeds: North Press; 2018. p. 100-9.',
    ieee: 'K. Lee, “Why sleep?,” in *Handbook of Sleep*, P. Ray, M. Oda, Eds. Leeds: North Press, 2018, pp. 100–109.',
    nature: 'Lee, K. in *Handbook of Sleep* (eds Ray, P. & Oda, M.) 100–109 (North Press, 2018).',
    chicago: 'Lee, K. 2018. “Why sleep?” In *Handbook of Sleep*, edited by P. Ray and M. Oda, 100–109. Leeds: North Press.',
  },
  book: {
    apa: 'World Sleep Society. (2020). *Sleep in schools* (2nd ed.). WSS Press.',
    ama: 'World Sleep Society. *Sleep in schools*. 2nd ed. WSS Press; 2020.',
    vancouver: 'World Sleep Society. Sleep in schools. 2nd ed. Geneva: WSS Press; 2020.',
    ieee: 'World Sleep Society, *Sleep in schools*, 2nd ed. Geneva: WSS Press, 2020.',
    nature: 'World Sleep Society. *Sleep in schools* (WSS Press, 2020).',
    chicago: 'World Sleep Society. 2020. *Sleep in schools*. 2nd ed. Geneva: WSS Press.',
  },
};

test('golden entries: an article, a chapter and a group-authored book in every style', () => {
  const fields = { article: ARTICLE, chapter: CHAPTER, book: BOOK };
  for (const [kind, byStyle] of Object.entries(GOLDEN)) {
    for (const style of NUMBERED) assert.equal(written(formatReference(fields[kind], style)), byStyle[style], `${kind} in ${style}`);
  }
});

const many = (n) => Array.from({ length: n }, (_, i) => person(`Au${i + 1}`, 'B'));

test('APA with 21 authors keeps 19, … and the last; with 20 lists all', () => {
  const entry = (n) => written(formatReference({ ...ARTICLE, authors: many(n), doi: '' }, 'apa'));
  const kept = many(19).map((p) => `${p.family}, B.`).join(', ');
  assert.ok(entry(21).startsWith(`${kept}, … Au21, B. (2019).`), entry(21));
  assert.ok(entry(20).startsWith(`${kept}, & Au20, B. (2019).`), entry(20));
  assert.ok(written(formatReference({ ...ARTICLE, authors: many(7) }, 'ama')).startsWith('Au1 B, Au2 B, Au3 B, et al. Title'));
});

test('an "et al." list is set only when the true count is certainly over the limit', () => {
  const etAl = (n, style) => written(formatReference({ ...ARTICLE, authors: many(n), etAl: true, doi: '' }, style));
  assert.ok(etAl(5, 'nature').startsWith('Au1, B. et al. Title of the work.'), 'five names and et al. are six or more');
  assert.equal(etAl(4, 'nature'), null, 'four names and et al. may be exactly five, which Nature lists in full');
  assert.equal(etAl(25, 'apa'), null, 'APA lists every author, so a cut list cannot be set');
  assert.ok(etAl(6, 'ieee').startsWith('B. Au1 et al., “Title'));
});

test('entries a style may not set stay as printed', () => {
  const cases = [
    ['a kind outside the table', { ...ARTICLE, kind: 'other' }],
    ['no authors and no group', { ...ARTICLE, authors: [] }],
    ['a field the kind may not carry', { ...ARTICLE, edition: '3rd' }],
    ['an accessed date', { kind: 'web', authors: [person('Roe', 'A')], year: '2020', title: 'Sleep facts', url: 'https://example.org/s', accessed: '3 May 2020' }],
  ];
  for (const [what, fields] of cases) {
    for (const style of NUMBERED) assert.equal(formatReference(fields, style), null, `${what} in ${style}`);
  }
});

test('initials with points and packed', () => {
  const initials = [['Jean-Paul', 'J.-P.', 'JP'], ['JA', 'J. A.', 'JA'], ['J.A.', 'J. A.', 'JA'], ['j. a', 'J. A.', 'JA'], ['JABC', 'J.', 'J'], ['Émile', 'É.', 'É']];
  for (const [given, points, packed] of initials) assert.deepEqual([initialsWithPoints(given), initialsPacked(given)], [points, packed], given);
});

test('pages 123-9 become 123–129, 129-5 stay as printed; each style\'s page and DOI forms', () => {
  const ranges = [['123-9', '123–129'], ['129-5', '129-5'], ['45 — 67', '45–67'], ['e12-e19', 'e12–e19'], ['S1-5', 'S1–S5'], [' 45 ', '45'], ['45-67, 70', '45-67, 70']];
  for (const [printed, set] of ranges) assert.equal(pageRange(printed), set, printed);
  const withPages = (pages, style) => written(formatReference({ ...ARTICLE, pages, doi: 'doi: 10.1/a' }, style));
  assert.match(withPages('123-9', 'ama'), /:123-129\. doi:10\.1\/a$/);
  assert.match(withPages('123-9', 'vancouver'), /:123-9\. /);
  assert.match(withPages('e101', 'ieee'), /, p\. e101, 2019, doi: 10\.1\/a\.$/);
  assert.match(written(formatReference({ ...ARTICLE, title: 'Is it late?', doi: '' }, 'apa')), /\(2019\)\. Is it late\? \*J Clin/);
});

test('caption labels in each style', () => {
  const cases = [
    ['Table 4', { apa: 'Table 4', ieee: 'TABLE IV', nature: 'Table 4 |', vantorel: 'Table 4.', ama: 'Table 4.' }],
    ['fig. 19', { apa: 'Figure 19', ieee: 'Fig. 19.', nature: 'Fig. 19 |', vantorel: 'fig. 19.', chicago: 'Figure 19.' }],
    ['Scheme 2', { apa: 'Scheme 2', ieee: 'Scheme 2.', nature: 'Scheme 2 |', vancouver: 'Scheme 2.' }],
  ];
  for (const [label, byStyle] of cases) {
    for (const [style, want] of Object.entries(byStyle)) assert.equal(captionLabel(label, style), want, `${label} in ${style}`);
  }
  assert.equal(captionLabel('Table 9', 'ieee'), 'TABLE IX');
});

test('IEEE cites [1]–[3], [5]; others join runs of two with a comma', () => {
  assert.equal(numberList([5, 3, 1, 2, 2], 'ieee'), '[1]–[3], [5]');
  assert.equal(numberList([1, 2], 'ieee'), '[1], [2]');
  assert.equal(numberList([1, 2, 3, 5, 7, 8], 'vancouver'), '1–3,5,7,8');
  assert.equal(numberList([1, 2, 3], 'ama'), '1-3');
});

// A record of references 1…n with their fields, cited as given.
function recordOf(fields, citations) {
  const references = fields.map((f, i) => ({ number: i + 1, printed: `${i + 1}. ${f.title}` }));
  return {
    record: { crosscheck: { references: { references } }, article: { citations } },
    outcomes: fields.map((f, i) => ({ number: i + 1, fields: f })),
  };
}
const cite = (block, start, refs, form = 'bracket', extra = {}) => ({ block, start, end: start + 3, text: `[${refs[0]}]`, form, refs, ...extra });
const work = (family, year, title, extra = {}) => ({ kind: 'article', authors: [person(family, 'A')], year, title, container: 'J', ...extra });

test('two works by Smith in 2020 are sorted by title and cited as 2020a and 2020b', () => {
  const { record, outcomes } = recordOf(
    [work('Smith', '2020', 'Zeta'), work('Smith', '2020', 'Alpha'), work('Ãbel', '2021', 'Mid')],
    [cite('body:0:0', 0, [2, 1, 3], 'author-year')],
  );
  const plan = planStyle(record, outcomes, 'apa');
  assert.equal(plan.citations[0].to.text, '(Ãbel, 2021; Smith, 2020a, 2020b)');
  assert.deepEqual(plan.entries.map((e) => [e.number, written(e.segments).slice(0, 22)]),
    [[3, 'Ãbel, A. (2021). Mid. '], [2, 'Smith, A. (2020a). Alp'], [1, 'Smith, A. (2020b). Zet']]);
});

test('in-text names: thresholds, APA "&" in parentheses and "and" in narrative, a name that cannot be set', () => {
  const three = work('Ames', '2019', 'T', { authors: [person('Ames', 'A'), person('Bell', 'B'), person('Cole', 'C')] });
  const two = work('Ames', '2018', 'U', { authors: [person('Ames', 'A'), person('Bell', 'B')] });
  const cut = work('Dunn', '2017', 'V', { authors: [person('Dunn', 'D')], etAl: true });
  const { record, outcomes } = recordOf([three, two, cut], [
    cite('body:0:0', 0, [1, 2], 'author-year'),
    cite('body:0:0', 10, [2], 'narrative', { lead: 'Ames and Bell' }),
    cite('body:0:0', 20, [3], 'author-year'),
  ]);
  const texts = (style) => planStyle(record, outcomes, style).citations.map((c) => c.to?.text ?? null);
  assert.deepEqual(texts('apa'), ['(Ames & Bell, 2018; Ames et al., 2019)', 'Ames and Bell (2018)', null]);
  assert.deepEqual(texts('chicago'), ['(Ames, Bell, and Cole 2019; Ames and Bell 2018)', 'Ames and Bell (2018)', null]);
  assert.deepEqual(planStyle(record, outcomes, 'chicago').counts, { refs: 3, refsSet: 2, cites: 3, citesSet: 2 });
});

test('numeric citations keep their numbers; an author-date manuscript set in Vancouver is renumbered by first citation', () => {
  const fields = [work('Ames', '2019', 'A'), work('Bell', '2018', 'B'), work('Cole', '2017', 'C'), work('Dunn', '2016', 'D')];
  const numeric = recordOf(fields, [cite('body:0:0', 0, [3]), cite('body:0:0', 5, [1]), cite('body:0:0', 10, [2])]);
  const kept = planStyle(numeric.record, numeric.outcomes, 'vancouver');
  assert.deepEqual(kept.citations.map((c) => c.to.text), ['(3)', '(1)', '(2)']);
  assert.deepEqual(kept.entries.map((e) => e.newNumber), [1, 2, 3, 4]);
  // Citations come in document order: abstract, then body blocks by their numbers, then start.
  const authorDate = recordOf(fields, [
    cite('body:10:0', 0, [1], 'author-year'), cite('body:2:1', 9, [2, 3], 'author-year'), cite('abstract:0', 4, [3], 'author-year'),
  ]);
  const renumbered = planStyle(authorDate.record, authorDate.outcomes, 'vancouver');
  assert.deepEqual(renumbered.entries.map((e) => [e.number, e.newNumber]), [[3, 1], [2, 2], [1, 3], [4, 4]]);
  assert.deepEqual(renumbered.citations.map((c) => [c.block, c.to.text]), [['abstract:0', '(1)'], ['body:2:1', '(1,2)'], ['body:10:0', '(3)']]);
  assert.equal(planStyle({ crosscheck: { references: { references: [] } } }, [], 'ieee'), null);
});

// A paragraph with its citations put in; a replaced citation as ⟨new form|printed⟩, a superscript as ^n.
function placed(original, citations) {
  return placeCitations(original, citations).map((piece) => {
    if (typeof piece === 'string') return piece;
    const { to, text } = piece.citation;
    return `⟨${to.lead ? `${to.lead}${to.sup ? '' : ' '}` : ''}${to.sup ? `^${to.text}` : to.text}|${text.trim()}⟩`;
  }).join('');
}
const at = (original, text, fields) => ({ start: original.indexOf(text), end: original.indexOf(text) + text.length, text, ...fields });

test('citations put into a paragraph: placement around stops, narrative leads, and citations that no longer fit', () => {
  const cases = [
    ['superscript after a full stop, set round', 'Sleep comes late.¹ Then', '¹', { form: 'superscript', to: { text: '(1)' } }, 'Sleep comes late ⟨(1)|¹⟩. Then'],
    ['brackets set as a superscript', 'Sleep comes late [1, 2], then', '[1, 2]', { form: 'bracket', to: { text: '1,2', sup: true } }, 'Sleep comes late,⟨^1,2|[1, 2]⟩ then'],
    ['superscript for superscript', 'late,³ then', '³', { form: 'superscript', to: { text: '2', sup: true } }, 'late,⟨^2|³⟩ then'],
    ['a narrative keeps its lead', 'as Lee et al. [4] showed', 'Lee et al. [4]', { form: 'narrative', lead: 'Lee et al.', to: { text: '(4)', lead: 'Lee et al.' } }, 'as ⟨Lee et al. (4)|Lee et al. [4]⟩ showed'],
    ['"é" and an emoji before it', 'café 😴 [1].', '[1]', { form: 'bracket', to: { text: '(Lee, 2019)' } }, 'café 😴 ⟨(Lee, 2019)|[1]⟩.'],
  ];
  for (const [what, original, printed, fields, want] of cases) {
    assert.equal(placed(original, [at(original, printed, fields)]), want, what);
  }
  const original = 'One [1] two [2] three.';
  const shifted = { ...at(original, '[2]', { form: 'bracket', to: { text: 'B' } }), start: 11, end: 14 };
  const overlapping = { ...at(original, '[1] two', { form: 'bracket', to: { text: 'X' } }) };
  assert.equal(placed(original, [at(original, '[1]', { form: 'bracket', to: { text: 'A' } }), overlapping, shifted]), 'One ⟨A|[1]⟩ two [2] three.');
});

// --- the reference reader ---------------------------------------------------------------------

function fakeLibrary(record) {
  const saves = [];
  let current = record;
  return {
    saves,
    getRecord: () => current,
    updateRecord: async (pdfKey, fields) => {
      current = { ...current, ...fields };
      saves.push(structuredClone(fields.referenceFields));
      return true;
    },
    reanalyse: () => {
      current = { ...current, analyzedAt: current.analyzedAt + 1 };
    },
  };
}

const printedRecord = (n) => ({
  pdfKey: 'a.pdf:1',
  analyzedAt: 1,
  crosscheck: { references: { references: Array.from({ length: n }, (_, i) => ({ number: i + 1, printed: `${i + 1}. Entry ${i + 1}.` })) } },
});

function fakeCore(answer = (entries) => entries.map(([number]) => ({ number, fields: { kind: 'other' } }))) {
  const asked = [];
  return { asked, readReferenceFields: async (entries) => { asked.push(entries.map(([n]) => n)); return answer(entries, asked.length); } };
}

test('the reader asks in batches of 8, saves after each, and marks the fields complete at the end', async () => {
  const library = fakeLibrary(printedRecord(12));
  const core = fakeCore((entries) => entries.filter(([n]) => n !== 5).map(([number]) => ({ number, fields: { kind: 'other' } })));
  await readReferenceFieldsFor({ core, library, pdfKey: 'a.pdf:1', style: 'apa' });
  assert.deepEqual(core.asked, [[1, 2, 3, 4, 5, 6, 7, 8], [9, 10, 11, 12]]);
  assert.deepEqual(library.saves.map((s) => [s.outcomes.length, s.complete]), [[8, false], [12, false], [12, true]]);
  assert.deepEqual(library.saves.at(-1).outcomes[4], { number: 5, reason: 'not read' });
  await readReferenceFieldsFor({ core, library, pdfKey: 'a.pdf:1', style: 'ieee' });
  await readReferenceFieldsFor({ core, library, pdfKey: 'a.pdf:1', style: 'vantorel' });
  assert.equal(core.asked.length, 2, 'complete fields, or a style without citations, ask nothing');
});

test('a failed batch keeps what was read; choosing the style again reads only the rest', async () => {
  const library = fakeLibrary(printedRecord(12));
  const failing = fakeCore((entries, call) => {
    if (call === 2) throw new Error('model server gone');
    return entries.map(([number]) => ({ number, reason: 'no year' }));
  });
  await readReferenceFieldsFor({ core: failing, library, pdfKey: 'a.pdf:1', style: 'apa' });
  assert.deepEqual(library.getRecord().referenceFields.complete, false);
  assert.equal(library.getRecord().referenceFields.outcomes.length, 8);
  const again = fakeCore();
  await readReferenceFieldsFor({ core: again, library, pdfKey: 'a.pdf:1', style: 'apa' });
  assert.deepEqual(again.asked, [[9, 10, 11, 12]]);
  assert.equal(library.getRecord().referenceFields.complete, true);
  // An answer that is not a list counts as a failure, not as twelve empty outcomes.
  const nonsense = fakeLibrary(printedRecord(3));
  await readReferenceFieldsFor({ core: fakeCore(() => ({ refs: [] })), library: nonsense, pdfKey: 'a.pdf:1', style: 'apa' });
  assert.deepEqual(nonsense.saves, []);
});

test('re-analysing stops the reading as failed and writes nothing over the new analysis', async () => {
  const library = fakeLibrary(printedRecord(3));
  const core = fakeCore((entries) => {
    library.reanalyse();
    return entries.map(([number]) => ({ number, fields: { kind: 'other' } }));
  });
  const events = [];
  const listener = (event) => events.push(event.detail);
  globalThis.addEventListener?.('vt:reference-reading', listener);
  const started = readReferenceFieldsFor({ core, library, pdfKey: 'a.pdf:1', style: 'apa' });
  await readReferenceFieldsFor({ core, library, pdfKey: 'a.pdf:1', style: 'apa' });
  await started;
  globalThis.removeEventListener?.('vt:reference-reading', listener);
  assert.deepEqual(library.saves, [], 'nothing is written over the new analysis');
  assert.equal(core.asked.length, 1, 'one reading per manuscript at a time');
  if (globalThis.addEventListener) assert.deepEqual(events.map((e) => Boolean(e.failed)), [false, true]);
});

test('the mock core answers the sample references with fields and others with a reason', () => {
  const answer = referenceFieldsAnswer([[1, '1. Harlow J, Benn T. Sleep timing across adolescence. J Adolesc Sleep. 2014;3(2):101-109.'], [9, '9. Other.']]);
  assert.deepEqual(answer[0].fields.authors, [person('Harlow', 'J'), person('Benn', 'T')]);
  assert.deepEqual([answer[0].fields.issue, answer[0].fields.pages], ['2', '101-109']);
  assert.deepEqual(answer[1], { number: 9, reason: 'title not as printed' });
  assert.deepEqual(referenceFieldsAnswer([[2, 'x'], [3, 'y']], [{ number: 3, reason: 'no year' }]), [{ number: 2, reason: 'not read' }, { number: 3, reason: 'no year' }]);
});
