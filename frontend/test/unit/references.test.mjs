// The registry look-ups of the count tiles on a scripted core, what is stored of reference checks
// and read from them, and the patterns of the matched records.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createForgetRegistry } from '../../src/forget-registry.js';
import {
  AFFILIATION_STORE, AUTHOR_STORE, REFERENCE_STORE, createLookups,
} from '../../src/lookups.js';
import { citationHash, mockReferenceCheck } from '../../src/mock-registries.js';
import {
  citationText, matchedRecord, referenceMeter, referenceOutcome, storedCheck,
} from '../../src/reference-checks.js';
import { buildPatterns, nameKey, patternNotes, yearBins } from '../../src/reference-patterns.js';
import { memoryStorage } from '../support/memory-storage.mjs';

const tick = () => new Promise((resolve) => setImmediate(resolve));
async function settle(times = 20) {
  for (let i = 0; i < times; i += 1) await tick();
}

// Twenty references; 3, 9 and 15 never cited.
const REFS = Array.from({ length: 20 }, (_, i) => ({
  number: i + 1, authors: `Author${i + 1} A`, title: ` Title ${i + 1} `, detail: `J Tests. 20${10 + (i % 10)};${i}:1-2`, cited: [3, 9, 15].includes(i + 1) ? 0 : 1,
}));

function crosscheck({ refs = REFS, authors = [], affiliations = [] } = {}) {
  return { references: { available: true, references: refs, uncited: [3, 9, 15], citationsWithoutMatch: 1, unmatchedCitations: [] }, authors: { authors, affiliations } };
}

const VERIFIED = { status: 'verified', crossrefCheck: 'found', openalexCheck: 'not_asked', details: 'match', retraction: 'clear', crossref: { title: 'T', authors: [], journal: 'J', year: 2020, doi: '10.1/x', url: 'https://doi.org/10.1/x' }, fields: [] };

// A core whose reference checks wait until the test answers them.
function scriptedCore() {
  const pending = [];
  const core = {
    sent: [],
    inFlight: 0,
    most: 0,
    checkReference(citation) {
      core.sent.push(citation);
      core.inFlight += 1;
      core.most = Math.max(core.most, core.inFlight);
      return new Promise((resolve, reject) => pending.push({
        resolve: (v) => { core.inFlight -= 1; resolve(v); },
        reject: (e) => { core.inFlight -= 1; reject(e); },
      }));
    },
    answer: (value = VERIFIED) => pending.shift().resolve(structuredClone(value)),
    fail: () => pending.shift().reject(new Error('no network')),
    pending,
  };
  return core;
}

function setUp({ core = scriptedCore(), storage = memoryStorage(), ctx = {} } = {}) {
  const writes = [];
  const setItem = storage.setItem;
  storage.setItem = (key, value) => {
    setItem(key, value);
    writes.push([key, JSON.parse(value)]);
  };
  const state = { pdfKey: 'a.pdf:10', counts: { references: 20, authorsPending: false }, crosscheck: crosscheck(), ...ctx };
  const redraws = { tiles: 0, views: [] };
  const made = createLookups({
    core, getCtx: () => state, storage, registry: createForgetRegistry(), now: () => new Date('2026-01-02T03:04:05Z'),
    redrawTiles: () => { redraws.tiles += 1; }, redrawView: (k) => redraws.views.push(k),
  });
  return { ...made, core, storage, state, writes, redraws, refWrites: () => writes.filter(([k]) => k === REFERENCE_STORE) };
}

test('twenty references, two in flight, saved after the 10th and 20th and at the end', async () => {
  const t = setUp();
  const run = t.lookups.references.check();
  const seen = [];
  for (let i = 0; i < 20; i += 1) {
    await settle(2);
    seen.push(t.lookups.references.progress().done);
    assert.ok(t.core.inFlight <= 2);
    t.core.answer(i === 4 ? { ...VERIFIED, retraction: 'retracted' } : VERIFIED);
  }
  await run;
  assert.deepEqual(seen, Array.from({ length: 20 }, (_, i) => i));
  assert.equal(t.core.most, 2);
  assert.deepEqual(t.core.sent.slice(0, 2), ['Author1 A. Title 1. J Tests. 2010;0:1-2', 'Author2 A. Title 2. J Tests. 2011;1:1-2']);
  const saves = t.refWrites();
  assert.deepEqual(saves.map(([, all]) => Object.keys(all['a.pdf:10'].results).length), [10, 20, 20]);
  const record = saves.at(-1)[1]['a.pdf:10'];
  assert.deepEqual([record.version, record.done, record.checkedAt], [3, true, '2026-01-02T03:04:05.000Z']);
  assert.equal(t.lookups.references.progress(), null);
  assert.deepEqual(t.redraws.views, ['references']);
  const meter = referenceMeter(REFS, record);
  assert.equal(meter.text, '20 of 20 found in Crossref or OpenAlex · 1 retracted');
  // Three never cited are attention, the retracted one critical.
  assert.deepEqual([meter.checked, meter.clean, meter.attention, meter.critical], [20, 16, 3, 1]);
  // A finished record starts nothing more.
  t.autoStart();
  await settle();
  assert.equal(t.core.sent.length, 20);
});

test('leaving with two outstanding: both stored, nothing more sent, not done', async () => {
  const t = setUp();
  const run = t.lookups.references.check();
  await settle(2);
  t.core.answer();
  await settle(2);
  assert.equal(t.core.inFlight, 2);
  t.state.pdfKey = 'other.pdf:5';
  t.core.answer();
  t.core.fail();
  await run;
  assert.equal(t.core.sent.length, 3);
  const stored = t.refWrites().at(-1)[1]['a.pdf:10'];
  assert.deepEqual([Object.keys(stored.results).length, stored.done, stored.results[3].status], [3, false, 'unavailable']);
  assert.deepEqual(t.redraws.views, [], 'no view of another manuscript is redrawn');
  t.state.pdfKey = 'a.pdf:10';
  assert.equal(referenceMeter(REFS, t.lookups.references.get()).n, 2);
});

test('a check asked with another citation text is asked again; one stored without its text stays', async () => {
  const results = Object.fromEntries(REFS.map((r) => [r.number, storedCheck(VERIFIED, citationText(r))]));
  for (const n of [4, 11, 18]) results[n] = storedCheck(null, citationText(REFS[n - 1]));
  results[2] = { ...results[2], citation: 'a different entry read before' };
  delete results[7].citation; // stored before citation texts were kept: it stays
  const storage = memoryStorage({ initial: { [REFERENCE_STORE]: JSON.stringify({ 'a.pdf:10': { version: 3, checkedAt: null, results, done: false } }) } });
  const t = setUp({ storage });
  const run = t.lookups.references.check();
  await settle(2);
  assert.deepEqual(t.lookups.references.progress(), { done: 16, total: 20 });
  for (let i = 0; i < 4; i += 1) {
    await settle(2);
    if (t.core.pending.length > 0) t.core.answer();
    if (t.core.pending.length > 0) t.core.answer();
  }
  await run;
  assert.deepEqual(t.core.sent.map((c) => c.split('.')[0]), ['Author2 A', 'Author4 A', 'Author11 A', 'Author18 A']);
  assert.equal(t.refWrites().at(-1)[1]['a.pdf:10'].done, true);
});

test('three unavailable resume at 17 of 20', async () => {
  const results = Object.fromEntries(REFS.map((r) => [r.number, storedCheck(VERIFIED, citationText(r))]));
  for (const n of [4, 11, 18]) results[n] = storedCheck(null, citationText(REFS[n - 1]));
  const storage = memoryStorage({ initial: { [REFERENCE_STORE]: JSON.stringify({ 'a.pdf:10': { version: 3, checkedAt: 'x', results, done: false } }) } });
  const t = setUp({ storage });
  t.autoStart();
  await settle(2);
  assert.deepEqual(t.lookups.references.progress(), { done: 17, total: 20 });
  assert.deepEqual(t.badge('references'), { text: 'checking 17/20', title: 'Checking the references in Crossref and OpenAlex' });
  t.core.answer();
  t.core.answer();
  await settle(2);
  t.core.answer();
  await settle();
  assert.deepEqual(t.core.sent.map((c) => c.split('.')[0]), ['Author4 A', 'Author11 A', 'Author18 A']);
  assert.equal(t.badge('references'), null);
});

test('a reference record of another version counts as none', async () => {
  const results = Object.fromEntries(REFS.map((r) => [r.number, storedCheck(VERIFIED, citationText(r))]));
  const storage = memoryStorage({ initial: { [REFERENCE_STORE]: JSON.stringify({ 'a.pdf:10': { version: 2, results, done: true } }) } });
  const t = setUp({ storage });
  assert.equal(t.lookups.references.get(), null);
  t.autoStart();
  await settle(2);
  assert.deepEqual(t.lookups.references.progress(), { done: 0, total: 20 });
});

test('author look-ups: what is sent and stored, and the automatic start asks once per input', async () => {
  const authors = [
    { name: 'Ana Ruiz', orcid: '0000-0002-1825-0097', affiliations: ['Dept A, Univ X', 'Univ Y'] },
    { name: 'Bo Lind', affiliations: [] },
  ];
  const calls = [];
  let answers = [{ error: 'OpenAlex could not be reached', asked: {} }, { error: 'x', asked: {} }];
  const core = {
    lookupAuthors: async (...args) => { calls.push(args); return answers; },
    lookupAffiliations: async () => [{ status: 'error', error: 'ROR could not be reached' }],
  };
  const t = setUp({ core, ctx: { crosscheck: crosscheck({ refs: [], authors, affiliations: ['Dept A, Univ X', 'Univ Y', ''] }) } });
  t.autoStart();
  await settle();
  assert.deepEqual(calls[0], [['Ana Ruiz', 'Bo Lind'], ['Dept A, Univ X; Univ Y', 'Dept A, Univ X; Univ Y'], ['0000-0002-1825-0097', null]]);
  assert.deepEqual(t.writes.map(([k]) => k), [], 'answers that all failed are not stored');
  t.autoStart();
  await settle();
  assert.equal(calls.length, 1, 'a failed automatic look-up is not asked again');
  answers = [{ match: 'name', id: 'x', asked: {} }, { error: 'x', asked: {} }];
  const record = await t.lookups.authors.check(['Ana Ruiz', 'Bo Lind'], true);
  assert.deepEqual([record.v, record.orcids, t.lookups.authors.get()?.names], [5, ['0000-0002-1825-0097', ''], ['Ana Ruiz', 'Bo Lind']]);
  assert.equal(t.redraws.views.at(-1), 'authors');
  // One name changed by a re-analysis: the record no longer holds, and the start asks again.
  t.state.crosscheck = crosscheck({ refs: [], authors: [authors[0], { name: 'Bo Lindqvist' }] });
  assert.equal(t.lookups.authors.get(), null);
  t.autoStart();
  await settle();
  assert.deepEqual(calls.at(-1)[0], ['Ana Ruiz', 'Bo Lindqvist']);
  // A rejected command rejects the check and stores nothing.
  core.lookupAuthors = async () => { throw new Error('bridge gone'); };
  t.state.pdfKey = 'b.pdf:3';
  await assert.rejects(t.lookups.authors.check(['Ana Ruiz']), /bridge gone/);
  assert.equal(t.lookups.authors.running(), false);
  assert.equal(Object.hasOwn(JSON.parse(t.storage.getItem(AUTHOR_STORE)), 'b.pdf:3'), false);
});

test('a look-up is null while inactive or without its command, and no input starts nothing', async () => {
  let active = false;
  const core = scriptedCore();
  const made = createLookups({ core, getCtx: () => ({ pdfKey: 'k', counts: {}, crosscheck: crosscheck({ refs: [] }) }), isActive: () => active, storage: memoryStorage(), registry: null });
  assert.deepEqual([made.lookups.authors, made.lookups.references], [null, null]);
  active = true;
  assert.equal(made.lookups.authors, null, 'the core has no author command');
  made.autoStart();
  await settle();
  assert.deepEqual(core.sent, []);
});

test('a full store drops the manuscript checked longest ago, never this one nor the open one', async () => {
  const old = (at) => ({ checkedAt: at, texts: ['t'], results: [{ status: 'matched', name: 'x'.repeat(300) }] });
  const initial = { [AFFILIATION_STORE]: JSON.stringify({ 'z.pdf:1': old('2020-01-01T00:00:00Z'), 'y.pdf:1': old('2024-01-01T00:00:00Z'), 'a.pdf:10': old(null) }) };
  const storage = memoryStorage({ quota: 1300, initial });
  const core = { lookupAffiliations: async () => [{ status: 'matched', name: 'N'.repeat(200) }] };
  const t = setUp({ core, storage, ctx: { pdfKey: 'new.pdf:2', crosscheck: crosscheck({ refs: [], affiliations: ['Univ'] }) } });
  await t.lookups.affiliations.check(['Univ']);
  const kept = Object.keys(JSON.parse(storage.getItem(AFFILIATION_STORE)));
  assert.ok(kept.includes('new.pdf:2') && kept.includes('y.pdf:1') && !kept.includes('a.pdf:10'), kept.join());
});

test('what a check keeps, and the outcome, matched record and meter read from it', () => {
  const answer = {
    ...VERIFIED, crossrefCheck: null, doi: '', retractionDoi: undefined, extra: 1,
    crossref: { title: 'T', authors: Array.from({ length: 70 }, (_, i) => `N${i}`), journal: 'J', year: 2001, doi: null, url: 'u', retractedBy: 'r', years: [1] },
    fields: [{ field: 'title', status: 'match' }, { field: 'year', status: 'minor_difference', registry: '2002' }, { field: 'journal', status: 'inconclusive' }],
  };
  const kept = storedCheck(answer, 'c');
  assert.deepEqual(Object.keys(kept.crossref), ['title', 'authors', 'journal', 'year', 'doi', 'url']);
  assert.equal(kept.crossref.authors.length, 60);
  assert.deepEqual([kept.doi, kept.retractionDoi, kept.openalex, kept.fields.map((f) => f.field), kept.citation, 'extra' in kept], [null, null, null, ['year'], 'c', false]);
  const cases = [
    [undefined, null], [{ ...VERIFIED, retraction: 'retracted', status: 'not_found' }, 'retracted'], [{ status: 'not_found' }, 'notfound'],
    [{ status: 'unavailable' }, 'unavailable'], [{ ...VERIFIED, details: 'minor_difference' }, 'details'], [{ ...VERIFIED, details: 'mismatch' }, 'details'], [VERIFIED, 'verified'],
  ];
  for (const [check, outcome] of cases) assert.equal(referenceOutcome(check), outcome, JSON.stringify(check));
  const oa = { title: 'O' };
  assert.equal(matchedRecord({ ...VERIFIED, crossrefCheck: 'not_found', openalex: oa, openalexCheck: 'found' }), oa);
  assert.equal(matchedRecord({ ...VERIFIED, crossrefCheck: undefined }), VERIFIED.crossref);
  assert.equal(matchedRecord({ ...VERIFIED, status: 'not_found' }), null);
  assert.equal(referenceMeter(REFS, null).text, 'Not checked in Crossref yet');
  assert.equal(citationText({ authors: ' A ', title: '', detail: 'D.' }), 'A. D.');
});

// Matched records with the given years, authors and journals, one per reference.
function matched(works) {
  const refs = works.map((_, i) => ({ number: i + 1 }));
  const results = Object.fromEntries(works.map((w, i) => [i + 1, { ...VERIFIED, crossref: { title: '', authors: [], journal: '', year: null, ...w } }]));
  return { refs, record: { results } };
}

test('years 1968 to 2023 bin by five; 2015 to 2024 by one', () => {
  const span = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => ({ year: from + i }));
  const wide = matched(span(1968, 2023));
  const bins = yearBins(buildPatterns(wide.refs, wide.record).years);
  assert.equal(bins.width, 5);
  assert.deepEqual([bins.bins.length, bins.bins[0].label, bins.bins.at(-1).label], [12, '1965–1969', '2020–2024']);
  assert.deepEqual([bins.bins[0].count, bins.bins.at(-1).count], [2, 4]);
  const narrow = matched(span(2015, 2024));
  const ten = yearBins(buildPatterns(narrow.refs, narrow.record).years);
  assert.deepEqual([ten.width, ten.bins.length, ten.bins[0].label], [1, 10, '2015']);
});

test('patterns: name keys, manuscript authors, thresholds and an injected year', () => {
  assert.equal(nameKey('  Ｍüller,  J. K. '), 'müller j k');
  const share = (k, m) => matched(Array.from({ length: m }, (_, i) => ({ authors: i < k ? ['Kim Lee', `Other ${i}`] : [`Other ${i}`] })));
  const four = share(4, 10);
  assert.deepEqual(patternNotes(buildPatterns(four.refs, four.record)).map((n) => n.text), ['Kim Lee is an author of 4 of 10 references.']);
  const three = share(3, 9);
  assert.deepEqual(patternNotes(buildPatterns(three.refs, three.record)), []);
  // A name twice among the manuscript's authors, and a one-word group name, match nothing.
  assert.deepEqual(buildPatterns(four.refs, four.record, ['Kim Lee', 'kim lee.']).selfCitations, []);
  const group = matched([{ authors: ['Consortium'] }]);
  assert.deepEqual(buildPatterns(group.refs, group.record, ['Consortium']).selfCitations, []);
  const own = buildPatterns(four.refs, four.record, ['Ann B', 'Kim  Lee']);
  assert.deepEqual([own.authors[0].label, own.authors[0].manuscriptAuthorIndex, own.selfReferenceCount], ['Kim  Lee', 1, 4]);
  assert.deepEqual(patternNotes(own).map((n) => n.text), ['Kim  Lee is an author of 4 of 10 references (and of this manuscript).']);
  // Exactly half older than ten years does not stand out; one more does.
  const half = matched([{ year: 2010 }, { year: 2011 }, { year: 2020 }, { year: 2021 }]);
  assert.deepEqual(patternNotes(buildPatterns(half.refs, half.record), { year: 2026 }), []);
  assert.deepEqual(patternNotes(buildPatterns(half.refs, half.record), { year: 2032 }).map((n) => n.tab), ['years']);
  const sources = matched([{ journal: 'Sleep' }, { journal: 'sleep.' }, { journal: 'Other' }, { journal: 'Third' }, { journal: 'Fourth' }]);
  assert.deepEqual(patternNotes(buildPatterns(sources.refs, sources.record)).map((n) => n.text), ['Sleep published 2 of 5 references.']);
});

test('the mock reference check: its hash and the order of its rules', () => {
  assert.equal(citationHash(''), 7);
  assert.equal(citationHash('ab'), (((7 * 31 + 97) * 31) + 98) >>> 0);
  assert.equal(citationHash('x'.repeat(50)), [...'x'.repeat(50)].reduce((h, c) => (Math.imul(h, 31) + c.charCodeAt(0)) >>> 0, 7));
  const texts = Array.from({ length: 400 }, (_, i) => `Ref ${i}. A title ${i}`);
  const by = (pred) => texts.find((t) => pred(citationHash(t)));
  assert.equal(mockReferenceCheck({ citation: by((h) => h % 7 === 0) }).status, 'not_found');
  assert.equal(mockReferenceCheck({ citation: by((h) => h % 5 === 0 && h % 7 !== 0) }).details, 'minor_difference');
  const retracted = mockReferenceCheck({ citation: `${by((h) => h % 7 === 0)} retracted` });
  assert.deepEqual([retracted.status, retracted.retraction], ['verified', 'retracted']);
  const plain = by((h) => h % 5 !== 0 && h % 7 !== 0);
  assert.equal(mockReferenceCheck({ citation: plain }).crossref.year, 2000 + (citationHash(plain) % 27));
});

test('the References tile: issues, its meter, and which facets open the registry view', async () => {
  const { referencesTile, shortLabel } = await import('../../src/tile-references.js');
  const ctx = { counts: { references: 20 }, crosscheck: crosscheck() };
  const results = Object.fromEntries(REFS.slice(0, 4).map((r, i) => [r.number, storedCheck(i === 0 ? null : { ...VERIFIED, status: i === 1 ? 'not_found' : 'verified' }, citationText(r))]));
  const record = { version: 3, checkedAt: 'x', results, done: false };
  const refs = (stored, progress = null) => ({ references: { get: () => stored, progress: () => progress } });
  assert.deepEqual(referencesTile.tile(ctx, { lookups: refs(null) }), { value: 20, issues: 3 });
  // Checks 2–4 count (one not found, 3 never cited), the unavailable one does not.
  const face = referencesTile.tile(ctx, { lookups: refs(record) });
  assert.deepEqual([face.meter.ok, face.meter.mid, face.meter.bad].map((v) => Math.round(v)), [33, 33, 33]);
  assert.equal(face.meter.text, '2 of 3 found in Crossref or OpenAlex');
  assert.equal(referencesTile.tile({ ...ctx, crosscheck: { references: { available: false, references: REFS } } }, {}).issues, 0);
  const open = (facet, lookups) => referencesTile.pane.initialView(ctx, facet, { lookups })?.title ?? null;
  assert.deepEqual(['uncited', 'verified', 'notfound', 'other'].map((f) => open(f, refs(record))),
    ['References in the text', 'References in Crossref & OpenAlex', 'References in Crossref & OpenAlex', null]);
  assert.equal(open('verified', refs(null)), null, 'nothing stored');
  assert.equal(open('verified', refs(record, { done: 1, total: 20 })), null, 'a run in flight');
  const labels = [
    [{ number: 1, authors: 'van der Berg JK, Smith A', detail: 'Lancet. 2019;1:2' }, null, 'van der Berg, 2019'],
    [{ number: 2, authors: 'Lee J.-H. & Park S', detail: 'no year' }, { year: 2001 }, 'Lee, 2001'],
    [{ number: 3, authors: '', title: 'A title', detail: 'x' }, null, 'A title'],
    [{ number: 4 }, null, 'Reference 4'],
  ];
  for (const [ref, found, label] of labels) assert.equal(shortLabel(ref, found), label);
});
