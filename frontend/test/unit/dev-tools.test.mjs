// The developer tools' texts, the mock core's replay of stored analyses, and the development
// server's record of an engine run.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import {
  devMenuPlace, findingLine, findingsSummary, observationsExport, runFacts, runHead, seconds, stepTimes,
} from '../../src/dev-tools.js';
import { createMockTransport } from '../../src/mock-core.js';
import { NO_RECORDS, createReplaySource, highestPage, pickRecord, replayEvents } from '../../src/mock-replay.js';
import { aboutMarkup } from '../../src/about-view.js';
import { recordOfEvents } from '../../tools/dev-server.mjs';
import { frontendRoot } from '../support/static-server.mjs';

const steps = (...at) => at.map((t, i) => ({ text: `step ${i + 1}`, at: t }));

test('steps at 0, 1500 and 4200 of 6000 show 1.5s, 2.7s and 1.8s', () => {
  const shown = (run) => stepTimes(run).map((s) => seconds(s.ms));
  assert.deepEqual(shown({ t0: 0, ms: 6000, steps: steps(0, 1500, 4200) }), ['1.5s', '2.7s', '1.8s']);
  // A run of this window counts from its own start on the monotonic clock.
  assert.deepEqual(shown({ t0: 10_000, ms: 6000, steps: steps(10_000, 11_500, 14_200) }), ['1.5s', '2.7s', '1.8s']);
  // While running, the last step has only just begun.
  assert.deepEqual(shown({ t0: 0, steps: steps(0, 1500) }), ['1.5s', '0.0s']);
});

test('the head of a run card: error, running, or the date and total', () => {
  const date = () => '1/2/2024';
  assert.equal(runHead({ error: 'bad PDF', ms: 10 }, date), 'error');
  assert.equal(runHead({ t0: 5 }, date), '…');
  assert.equal(runHead({ ms: 6040, analyzedAt: 1 }, date), '1/2/2024 · 6.0s');
  assert.equal(runHead({ ms: 6040 }, date), '6.0s');
});

test('the facts line of a run, with a dash for what was not read', () => {
  const refs = [{ cited: 2 }, { cited: 0 }, {}, { cited: 1 }, { cited: 1 }, { cited: 1 }, { cited: 1 }, { cited: 1 }];
  const cases = [
    [{
      counts: { authors: 4, references: 8, tables: 1, figures: 2, keywords: [1, 2, 3, 4, 5], abstractWords: 250, bodyWords: 4000 },
      crosscheck: { authors: { available: true, verified: false }, references: { references: refs } },
    }, '4 authors (unverified)  ·  8 refs, 2 uncited  ·  1 tab, 2 fig  ·  5 keywords  ·  250 + 4000 words'],
    [{ counts: { authors: 3 }, crosscheck: { authors: { available: true, verified: true }, references: { references: [{ cited: 1 }] } } },
      '3 authors (verified)  ·  – refs  ·  – tab, – fig  ·  – keywords  ·  – + – words'],
    [{ counts: null, crosscheck: null }, '– authors  ·  – refs  ·  – tab, – fig  ·  – keywords  ·  – + – words'],
    [{ error: 'the PDF is encrypted', counts: { authors: 1 } }, 'the PDF is encrypted'],
  ];
  for (const [run, facts] of cases) assert.equal(runFacts(run), facts);
});

test('verified findings: the summary across manuscripts and the cut lines', () => {
  const observations = [
    { pdfKey: 'a.pdf:1', subject: 'jump:x', text: 'x'.repeat(120), verdict: 'incorrect' },
    { pdfKey: 'a.pdf:1', subject: 'author:1', text: '', verdict: 'correct' },
    { pdfKey: 'b.pdf:2', subject: 'ref:2', text: 'Ref two', verdict: 'unverified' },
    { pdfKey: 'b.pdf:2', subject: 'ref:3', text: 'Ref three', verdict: 'correct' },
  ];
  assert.equal(findingsSummary(observations), '2 confirmed correct · 1 confirmed wrong · 1 left open, across 2 manuscript(s).');
  assert.equal(findingsSummary([]), 'Nothing logged yet. A jump link that finds nothing is logged here on its own.');
  const names = { 'a.pdf:1': 'A very long manuscript name that goes on.pdf' };
  const lines = observations.map((o) => findingLine(o, (key) => names[key] ?? ''));
  assert.deepEqual(lines, [
    `✗ A very long manuscript name  — ${'x'.repeat(90)}`,
    '✓ A very long manuscript name  — author:1',
    '· b.pdf:2 — Ref two',
    '✓ b.pdf:2 — Ref three',
  ]);
  const saved = observationsExport(observations.slice(0, 1), new Date(Date.UTC(2024, 0, 2)));
  assert.deepEqual(JSON.parse(saved), { exportedAt: '2024-01-02T00:00:00.000Z', observations: observations.slice(0, 1) });
  assert.match(saved, /^\{\n {2}"exportedAt"/);
});

test('the developer menu sits left of the button, inside the window', () => {
  const menu = { width: 200, height: 160 };
  const view = { width: 1000, height: 700 };
  assert.deepEqual(devMenuPlace({ left: 900, bottom: 650 }, menu, view), { left: 690, top: 490 });
  // Near the window's foot it stays 8 px above it; near its left edge, 8 px in.
  assert.deepEqual(devMenuPlace({ left: 100, bottom: 698 }, menu, view), { left: 8, top: 532 });
  assert.deepEqual(devMenuPlace({ left: 900, bottom: 60 }, menu, view), { left: 690, top: 8 });
});

test('a stored analysis is found by key, or by the words of its name and title', () => {
  const entries = [
    { key: 'a.pdf:1', name: 'a.pdf', title: 'Evening light and sleep' },
    { key: 'b.pdf:2', name: 'b.pdf', title: 'Morning walks' },
  ];
  assert.equal(pickRecord(entries, '').key, 'a.pdf:1');
  assert.equal(pickRecord(entries, 'b.pdf:2').key, 'b.pdf:2');
  assert.equal(pickRecord(entries, 'MORNING b.pdf').key, 'b.pdf:2');
  assert.equal(pickRecord(entries, 'morning sleep'), null);
  assert.equal(pickRecord([], ''), null);
});

test('a replay asks for the highest page the record points at, at most 200', () => {
  assert.equal(highestPage({ sections: [{ page: 2 }], crosscheck: { references: { references: [{ at: { page: 7 } }] } } }), 7);
  assert.equal(highestPage({ article: { displayItems: [{ page: 450 }] } }), 200);
  assert.equal(highestPage({ counts: {} }), 0);
});

test('a replay plays the record in the order of an analysis and ends with done', () => {
  const record = { sections: [{ label: 'A' }, { label: 'B' }], counts: { abstractText: 'Abs.', bodyText: 'Body.' }, crosscheck: {}, article: {} };
  const events = replayEvents(record, [{ page: 1 }, { page: 2 }]);
  assert.deepEqual(events.map(([e, p]) => (e === 'stage' ? `stage:${p.id}` : e)), [
    'stage:render', 'status', 'page', 'page', 'stage:structure', 'stage:authors', 'stage:sections', 'section', 'section',
    'provenance', 'sections', 'counts', 'crosscheck', 'article', 'doctext', 'done',
  ]);
  assert.equal(events.find(([e]) => e === 'doctext')[1].text, 'Abs.\n\nBody.');
});

// A development server's answers by path; anything else is a 404.
function fakeFetch(routes, asked = []) {
  return async (url, options = {}) => {
    asked.push(`${options.method ?? 'GET'} ${url}`);
    const route = routes[url.split('?')[0]];
    if (!route) return new Response('', { status: 404 });
    return route(options);
  };
}
const jsonResponse = (value) => new Response(JSON.stringify(value), { headers: { 'Content-Type': 'application/json' } });

test('the replay source says on the console when nothing is stored or nothing matches', async () => {
  const logged = [];
  const log = { warn: (text) => logged.push(text) };
  const empty = createReplaySource({ fetchFn: fakeFetch({ '/dev-record': () => jsonResponse([]) }), log });
  assert.equal(await empty.find(''), null);
  const listed = [{ key: 'a.pdf:1', name: 'a.pdf', title: 'Evening light' }, { key: 'b.pdf:2', name: '', title: 'Walks' }];
  const some = createReplaySource({ fetchFn: fakeFetch({ '/dev-record': () => jsonResponse(listed) }), log });
  assert.equal(await some.find('nothing like it'), null);
  const down = createReplaySource({ fetchFn: async () => { throw new TypeError('Failed to fetch'); }, log });
  assert.equal(await down.find(''), null);
  assert.deepEqual(logged, [
    NO_RECORDS,
    '[record] no stored analysis matches “nothing like it” — stored: a.pdf, b.pdf:2',
    '[record] the development server could not be read: Failed to fetch',
  ]);
});

test('the engines run only when the server answers 405, and a failure falls back', async () => {
  const asked = [];
  const record = { pdfKey: 'x.pdf:3', sections: [{ page: 3 }] };
  const routes = {
    '/dev-analyze': (o) => (o.method === 'POST' ? jsonResponse({ name: 'x.pdf', pdfKey: 'x.pdf:3' }) : new Response('', { status: 405 })),
    // An older analysis of a file of the same name must not be the one opened.
    '/dev-record': () => jsonResponse([{ key: 'x.pdf:1', name: 'x.pdf' }, { key: 'x.pdf:3', name: 'x.pdf' }]),
    '/dev-record/x.pdf%3A3': () => jsonResponse(record),
    '/dev-pages/x.pdf%3A3': () => jsonResponse([{ page: 1 }, { page: 2 }, { page: 3 }]),
  };
  const source = createReplaySource({ fetchFn: fakeFetch(routes, asked), log: { warn() {} } });
  assert.equal(await source.canAnalyze(), true);
  const got = await source.analyze('x.pdf', new Uint8Array([1]));
  assert.deepEqual(got, { record, pages: [{ page: 1 }, { page: 2 }, { page: 3 }] });
  assert.deepEqual(asked.slice(1), ['POST /dev-analyze?name=x.pdf', 'GET /dev-record/x.pdf%3A3', 'GET /dev-pages/x.pdf%3A3?count=3']);
  const failing = createReplaySource({ fetchFn: fakeFetch({ '/dev-analyze': () => new Response('no', { status: 500 }) }), log: { warn() {} } });
  assert.equal(await failing.analyze('x.pdf', new Uint8Array([1])), null);
  const plain = createReplaySource({ fetchFn: fakeFetch({ '/dev-analyze': () => new Response('', { status: 404 }) }) });
  assert.equal(await plain.canAnalyze(), false);
});

// The mock transport's events of one analysis, up to done.
async function playedEvents(transport, command, args) {
  const seen = [];
  const ended = new Promise((resolve) => {
    for (const event of ['status', 'page', 'counts', 'doctext', 'done', 'error']) {
      transport.listen(event, (payload) => {
        seen.push([event, payload]);
        if (event === 'done' || event === 'error') resolve();
      });
    }
  });
  await transport.invoke(command, args);
  await ended;
  return seen;
}

function replayingTransport(query, source) {
  return createMockTransport({ params: new URLSearchParams(query), sleep: async () => {}, opened: [], replaySource: source });
}

test('the mock replays the record its address names, and answers the reference reader from it', async () => {
  const stored = { record: { counts: { title: 'Stored' }, referenceFields: { outcomes: [{ number: 2, fields: { title: 'T' } }] } }, pages: [{ page: 1 }] };
  const asked = [];
  const source = { find: async (q) => { asked.push(q); return stored; }, canAnalyze: async () => false };
  const transport = replayingTransport('record=evening', source);
  const seen = await playedEvents(transport, 'analyze_manuscript', { name: 'a.pdf', pdf: new Uint8Array(1) });
  assert.deepEqual(asked, ['evening']);
  assert.deepEqual(seen.filter(([e]) => e === 'page').map(([, p]) => p), [{ page: 1 }]);
  assert.equal(seen.at(-1)[0], 'done');
  assert.deepEqual(await transport.invoke('read_reference_fields', { entries: [[2, 'x'], [3, 'y']] }), [
    { number: 2, fields: { title: 'T' } }, { number: 3, reason: 'not read' },
  ]);
});

test('with engine=1 a real file goes to the engines; their failure is said and the sample plays', async () => {
  const source = { canAnalyze: async () => true, analyze: async () => null, find: async () => null };
  const seen = await playedEvents(replayingTransport('engine=1&tableDelay=0', source), 'analyze_manuscript', { name: 'a.pdf', pdf: new Uint8Array(4) });
  assert.deepEqual(seen.filter(([e]) => e === 'status').slice(0, 3).map(([, p]) => p.text), [
    'Analyzing a.pdf on the local engines — this takes a minute or two…',
    'The engines could not read that file — showing stored data instead.',
    'Rendering pages…',
  ]);
  assert.equal(seen.filter(([e]) => e === 'page').length, 3);
  // Without a file (a re-analysis) the engines are not asked.
  const never = { canAnalyze: async () => assert.fail('asked'), find: async () => null };
  const again = await playedEvents(replayingTransport('engine=1&tableDelay=0', never), 'reanalyze', { pdfKey: 'a.pdf:4' });
  assert.equal(again.at(-1)[0], 'done');
});

test('the development server turns the engines\' event lines into the record the window stores', async () => {
  const lines = await readFile(path.join(frontendRoot, 'test/fixtures/sample-run.jsonl'), 'utf8');
  const record = await recordOfEvents(lines, 'sample.pdf');
  assert.equal(record.name, 'sample.pdf');
  assert.match(record.title, /^Evening light exposure/);
  assert.ok(record.sections.length > 0 && record.article && record.crosscheck);
  assert.ok(record.run.ms >= 0 && record.run.error === null);
  await assert.rejects(recordOfEvents('{"event":"error","payload":{"message":"not a PDF"}}\n', 'x.pdf'), /not a PDF/);
  await assert.rejects(recordOfEvents('', 'x.pdf'), /without a result/);
});

test('About names in its lead what the registry checks send, and gives the models one size', () => {
  const text = String(aboutMarkup('')).replace(/<[^>]+>/g, '');
  const lead = /Analysis runs on this computer;[^\n]*?public registries\./.exec(text)?.[0] ?? '';
  for (const sent of ['author names', 'ORCID iDs', 'affiliations', 'reference list', 'search phrases']) assert.ok(lead.includes(sent), sent);
  assert.deepEqual([...text.matchAll(/about ([\d.]+) GB/g)].map((m) => m[1]), ['9.4', '9.4']);
});
