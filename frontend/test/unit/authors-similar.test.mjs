// The Authors and Affiliations tiles' readings of the look-ups, the similar-publications search
// and its store, the number checks' counts, and the second asking of failed look-ups.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createForgetRegistry } from '../../src/forget-registry.js';
import { AFFILIATION_STORE, AUTHOR_STORE, createLookups } from '../../src/lookups.js';
import { mockSimilarAnswer } from '../../src/mock-registries.js';
import { totalChecked } from '../../src/number-findings.js';
import {
  SIMILAR_STORE, createSimilarSearch, namesList, nothingSearched, sourceHref, statusWords,
} from '../../src/similar-view.js';
import {
  affiliationState, affiliationsNote, affiliationsTile, authorLinks, authorState, authorsTile, institutionPart, linksVerdict, orcidFlagged,
} from '../../src/tile-people.js';
import { memoryStorage } from '../support/memory-storage.mjs';

const tick = () => new Promise((resolve) => setImmediate(resolve));
async function settle(times = 10) {
  for (let i = 0; i < times; i += 1) await tick();
}

test('author states: the first rule that applies, and which printed statuses flag the row', () => {
  const cases = [
    [null, 'none'], [{ none: true, error: 'x' }, 'none'], [{ error: 'down', ambiguous: true }, 'error'],
    [{ ambiguous: true, match: 'orcid' }, 'many'], [{ match: 'orcid' }, 'orcid'], [{ match: 'institution' }, 'inst'], [{ match: 'name' }, 'name'], [{}, 'name'],
  ];
  for (const [answer, state] of cases) assert.equal(authorState(answer), state, JSON.stringify(answer));
  const flagged = ['confirmed', 'other', 'unregistered', 'invalid', 'private', 'error'].filter((status) => orcidFlagged({ printed: { status } }));
  assert.deepEqual(flagged, ['other', 'unregistered', 'invalid']);
});

test('affiliation states, the institution part and the tile note', () => {
  assert.deepEqual([undefined, { status: 'error' }, { status: 'matched', namePresent: true }, { status: 'matched' }, { status: 'unmatched' }].map(affiliationState),
    ['error', 'error', 'named', 'differs', 'unmatched']);
  const entry = '1 Department of Medicine, Northbridge University, Northbridge';
  assert.equal(institutionPart(entry), 'Northbridge University');
  assert.equal(affiliationsNote([entry, 'b', 'c']), 'Department of Medicine +2');
  assert.equal(institutionPart('Unit of Sleep; Harlow Hospital, Royal College'), 'Harlow Hospital', 'the earliest of equal scores');
  assert.equal(institutionPart('Research Group, Division of X'), 'Research Group', 'nothing above 0: the first');
  assert.equal(institutionPart(' ;, '), '');
  assert.equal(affiliationsNote(['a) Institute of Child Health, Calderwood']), 'Institute of Child Health');
  assert.equal(affiliationsNote(['*† School of Health, Eastmoor']), 'School of Health');
});

const people = (authors, affiliations, verified = true) => ({
  counts: { authors: authors.length, authorsPending: false },
  crosscheck: { authors: { available: true, verified, authors, affiliations } },
});
const A = 'Dept A, Alpha University';
const B = 'Dept B, Beta Hospital';

test('links verdicts and the tile counts they come with', () => {
  const three = people([{ name: 'X', affiliations: [A] }, { name: 'Y', affiliations: [B] }, { name: 'Z', affiliations: [A] }], [A, B]);
  assert.deepEqual(linksVerdict(three), { tone: 'ok', text: 'Every author has an affiliation, and every affiliation belongs to an author' });
  const face = authorsTile.tile(three, {});
  assert.equal(face.note, 'all affiliated');
  assert.equal(face.issues, 0);
  assert.equal(face.tentative, false);

  const one = people([{ name: 'X', affiliations: [A, B] }], [A, B]);
  assert.equal(linksVerdict(one).text, 'The author has an affiliation, and all 2 affiliations are theirs');

  const loose = people([{ name: 'X', affiliations: [A] }, { name: 'Y', affiliations: [] }], [A, B]);
  assert.deepEqual(linksVerdict(loose), { tone: 'warn', text: '1 affiliation is not linked to any author, and 1 author has no affiliation listed' });
  assert.equal(authorsTile.tile(loose, {}).issues, 2);
  assert.equal(authorsTile.tile(loose, {}).note, '1 of 2 affiliated');

  const disagreed = people([{ name: 'X', affiliations: [A] }, { name: 'Y', affiliations: [] }], [A, B], false);
  assert.deepEqual(linksVerdict(disagreed), { tone: 'info', text: '2 affiliations and 2 authors, as read from the title page' });
  assert.equal(authorsTile.tile(disagreed, {}).issues, 0);
  assert.equal(authorsTile.tile(disagreed, {}).tentative, true);
  assert.equal(affiliationsTile.tile(disagreed, {}).tentative, true);
});

test('the Authors meter counts errors out; the Affiliations meter counts matches', () => {
  const ctx = people([{ name: 'X', affiliations: [A] }], [A, B]);
  const results = [{ match: 'orcid' }, { match: 'institution' }, { match: 'name' }, { ambiguous: true }, { none: true }, { error: 'down' }];
  const lookups = { authors: { get: () => ({ results }) }, affiliations: { get: () => ({ results: [{ status: 'matched', namePresent: true }, { status: 'matched' }, { status: 'error' }] }) } };
  const m = authorsTile.tile(ctx, { lookups }).meter;
  assert.equal(m.text, '3 of 5 found in research databases · 2 verified');
  assert.deepEqual([m.ok, m.mid, m.bad], [40, 20, 20]);
  assert.equal(affiliationsTile.tile(ctx, { lookups }).meter.text, '2 of 3 affiliations matched in ROR');
  const failed = { authors: { get: () => ({ results: [{ error: 'down' }] }) } };
  assert.equal(authorsTile.tile(ctx, { lookups: failed }).meter.text, 'Not looked up yet');
  assert.deepEqual(authorsTile.tile(ctx, {}).meter, { ok: 0, mid: 0, bad: 0 }, 'an empty meter without text while the look-up is off');
  assert.equal(authorsTile.tile({ ...ctx, counts: { authorsPending: true } }, { lookups }).pending, true);
});

test('author links: the printed iD only when it is a real, other iD; searches for many and none', () => {
  const author = { name: 'Mara Lindqvist*1', affiliations: ['Dept of X, Northbridge University'] };
  const other = { match: 'name', orcid: '0000-0002-1825-0097', printed: { status: 'other', orcid: '0000-0003-4172-9503', name: 'Someone Else' } };
  const keys = (links) => links.map((l) => l.key);
  const links = authorLinks(author, other, 'name');
  assert.deepEqual(keys(links), ['printed', 'web']);
  assert.equal(links[0].href, 'https://orcid.org/0000-0003-4172-9503');
  assert.equal(new URL(links[1].href).searchParams.get('q'), 'Mara Lindqvist Northbridge University');
  assert.deepEqual(keys(authorLinks(author, { ...other, printed: { ...other.printed, status: 'invalid' } }, 'name')), ['web']);
  assert.deepEqual(keys(authorLinks(author, { ...other, orcid: other.printed.orcid }, 'name')), ['web'], 'the same iD as the record');
  const none = authorLinks({ name: 'Ann Bo†', affiliations: [] }, { none: true }, 'none');
  assert.deepEqual(keys(none), ['openalex', 'orcid']);
  assert.equal(new URL(none[0].href).searchParams.get('filter'), 'default.search:Ann Bo');
  assert.equal(new URL(none[1].href).searchParams.get('searchQuery'), 'Ann Bo');
});

test('the nothing-searched sentence, names and status words', () => {
  const asked = (...pairs) => pairs.map(([source, status]) => ({ source, status }));
  const cases = [
    [asked(['openalex', 'busy'], ['semanticscholar', 'busy'], ['pubmed', 'skipped']), 'Nothing was searched: OpenAlex and Semantic Scholar were busy (too many requests). Try again in a little while.'],
    [asked(['openalex', 'busy'], ['semanticscholar', 'nokey'], ['pubmed', 'error']), 'Nothing was searched: OpenAlex was busy (too many requests), and PubMed did not answer. Try again in a little while.'],
    [asked(['semanticscholar', 'nokey']), 'Nothing was searched: no service answered. Try again in a little while.'],
    [undefined, 'Nothing was searched: no service answered. Try again in a little while.'],
  ];
  for (const [given, sentence] of cases) assert.equal(nothingSearched(given), sentence);
  assert.deepEqual([[], ['A'], ['A', 'B'], ['A', 'B', 'C']].map(namesList), ['', 'A', 'A and B', 'A, B and C']);
  assert.deepEqual(mockSimilarAnswer({ spent: true }).asked.map(statusWords), ['busy, not asked', 'not asked: no key', '3 found']);
  assert.equal(statusWords({ status: 'odd' }), 'odd');
});

test('pills link to each service’s own search; PubMed quotes each phrase without inner quotes', () => {
  const phrases = ['evening light', '"dim light" melatonin'];
  assert.equal(new URL(sourceHref('pubmed', phrases, 'ok')).searchParams.get('term'), '"evening light"[tiab] OR "dim light melatonin"[tiab]');
  assert.equal(new URL(sourceHref('openalex', phrases, 'busy')).searchParams.get('search'), 'evening light "dim light" melatonin');
  const s2 = new URL(sourceHref('semanticscholar', phrases, 'nokey')).searchParams;
  assert.deepEqual([s2.get('q'), s2.get('sort')], ['evening light "dim light" melatonin', 'relevance']);
  assert.equal(sourceHref('pubmed', phrases, 'skipped'), null);
  assert.equal(sourceHref('openalex', [], 'ok'), null);
});

function similarSetUp({ answers, storage = memoryStorage(), counts = { title: 'Evening light', abstractText: 'Abstract.' } } = {}) {
  const sent = [];
  const core = {
    similarPublications(title, abstractText) {
      sent.push([title, abstractText]);
      const next = answers.shift();
      return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
    },
  };
  const state = { pdfKey: 'a.pdf:1' };
  let changes = 0;
  const search = createSimilarSearch({
    core, getCtx: () => ({ counts }), getPdfKey: () => state.pdfKey, panelEl: null, storage, registry: createForgetRegistry(),
    now: () => new Date('2026-03-04T05:06:07Z'), onChange: () => { changes += 1; },
  });
  return { search, sent, state, storage, changes: () => changes };
}

test('busy, nokey, ok 3 is stored; two ensure calls share one search', async () => {
  const t = similarSetUp({ answers: [mockSimilarAnswer({ spent: true })] });
  const [a, b] = [t.search.ensure(), t.search.ensure()];
  assert.equal(t.search.running(), true);
  const [ra, rb] = await Promise.all([a, b]);
  assert.equal(t.sent.length, 1);
  assert.equal(ra, rb);
  assert.equal(ra.v, 1);
  assert.equal(ra.at, '2026-03-04T05:06:07.000Z');
  assert.equal(t.search.stored().publications.length, 3);
  assert.equal(JSON.parse(t.storage.getItem(SIMILAR_STORE))['a.pdf:1'].asked[2].found, 3);
  assert.deepEqual(await t.search.ensure(), ra);
  assert.equal(t.sent.length, 1, 'a stored record is not searched again');
  assert.equal(t.changes(), 1);
});

test('no source ok, a failed command, or no title and abstract store nothing', async () => {
  const busy = { query: { phrases: ['x'] }, publications: [], asked: [{ source: 'openalex', status: 'busy' }, { source: 'semanticscholar', status: 'busy' }, { source: 'pubmed', status: 'skipped' }] };
  const t = similarSetUp({ answers: [busy, new Error('The services could not be reached.')] });
  assert.equal(await t.search.ensure(), null);
  assert.equal(t.storage.getItem(SIMILAR_STORE), null);
  assert.equal(await t.search.ensure(), null);
  assert.equal(t.sent.length, 2);
  const empty = similarSetUp({ answers: [], counts: { title: '  ', abstractText: '' } });
  assert.equal(await empty.search.ensure(), null);
  assert.equal(empty.sent.length, 0);
  const stale = similarSetUp({ answers: [], storage: memoryStorage({ initial: { [SIMILAR_STORE]: JSON.stringify({ 'a.pdf:1': { v: 2, asked: [{ status: 'ok' }] } }) } }) });
  assert.equal(stale.search.stored(), null, 'a record of another version is not valid');
});

test('a full similar store drops the oldest search, not the new one', async () => {
  const old = (at) => ({ v: 1, at, asked: [{ source: 'pubmed', status: 'ok', found: 1 }], publications: [{ title: 'x'.repeat(300) }] });
  const initial = { [SIMILAR_STORE]: JSON.stringify({ 'old.pdf:1': old('2020-01-01T00:00:00Z'), 'mid.pdf:1': old('2024-01-01T00:00:00Z') }) };
  const storage = memoryStorage({ quota: 1400, initial });
  const t = similarSetUp({ answers: [{ ...mockSimilarAnswer({ spent: true }), publications: [{ title: 'y'.repeat(300) }] }], storage });
  await t.search.ensure();
  const kept = Object.keys(JSON.parse(storage.getItem(SIMILAR_STORE)));
  assert.deepEqual(kept.sort(), ['a.pdf:1', 'mid.pdf:1']);
});

test('a stored record with failed answers is asked again once per run, for the failed names only', async () => {
  const names = ['Ann Bo', 'Cy Dee', 'Eve Fu'];
  const stored = {
    v: 5, checkedAt: '2026-01-01T00:00:00Z', names, orcids: ['', '', ''],
    results: [{ match: 'name', registry: 'openalex' }, { error: 'down', asked: { openalex: 'error' } }, { error: 'down' }],
  };
  const affStored = { checkedAt: '2026-01-01T00:00:00Z', texts: [A, B], results: [{ status: 'error' }, { status: 'matched', namePresent: true }] };
  const storage = memoryStorage({ initial: { [AUTHOR_STORE]: JSON.stringify({ 'k.pdf:1': stored }), [AFFILIATION_STORE]: JSON.stringify({ 'k.pdf:1': affStored }) } });
  const sent = { authors: [], affiliations: [] };
  const core = {
    lookupAuthors: async (list) => {
      sent.authors.push(list);
      return [{ match: 'institution', registry: 'orcid' }, { error: 'still down' }];
    },
    lookupAffiliations: async (list) => {
      sent.affiliations.push(list);
      return [{ status: 'unmatched' }];
    },
  };
  const ctx = {
    pdfKey: 'k.pdf:1', counts: { authorsPending: false },
    crosscheck: { authors: { authors: names.map((name) => ({ name, affiliations: [A] })), affiliations: [A, B] }, references: { references: [] } },
  };
  const { autoStart, lookups } = createLookups({ core, getCtx: () => ctx, storage, registry: null, now: () => new Date('2026-02-02T00:00:00Z') });
  autoStart();
  await settle();
  autoStart();
  await settle();
  assert.deepEqual(sent.authors, [['Cy Dee', 'Eve Fu']]);
  assert.deepEqual(sent.affiliations, [[A]]);
  const record = lookups.authors.get();
  assert.deepEqual(record.results.map(authorState), ['name', 'inst', 'error']);
  assert.equal(record.checkedAt, '2026-02-02T00:00:00.000Z');
  assert.deepEqual(lookups.affiliations.get().results.map(affiliationState), ['unmatched', 'named']);
});

test('a fresh look-up’s own failures are not asked again in the same run', async () => {
  const storage = memoryStorage();
  let calls = 0;
  const core = {
    lookupAuthors: async () => {
      calls += 1;
      return [{ match: 'name' }, { error: 'down' }];
    },
  };
  const ctx = { pdfKey: 'n.pdf:1', counts: {}, crosscheck: { authors: { authors: [{ name: 'Ann' }, { name: 'Bo' }], affiliations: [] }, references: { references: [] } } };
  const { autoStart } = createLookups({ core, getCtx: () => ctx, storage, registry: null });
  autoStart();
  await settle();
  autoStart();
  await settle();
  assert.equal(calls, 1);
});

test('numbers checked: the total over every kind, missing counts as 0', () => {
  assert.equal(totalChecked(null), 0);
  assert.equal(totalChecked({ intervals: 3, percentages: 6, grim: 'x', other: 9 }), 9);
});
