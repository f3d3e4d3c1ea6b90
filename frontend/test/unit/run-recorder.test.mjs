import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';
import { createLiveCore } from '../../src/core-adapter.js';
import { createCoreOpQueue } from '../../src/core-op-queue.js';
import { createLibraryStore, LOCAL_LIBRARY_KEY } from '../../src/library-store.js';
import { createRunRecorder } from '../../src/run-recorder.js';
import { fakeTransport, settle } from '../support/fake-transport.mjs';
import { memoryStorage } from '../support/memory-storage.mjs';

const META = { pdfKey: 'a.pdf:950', name: 'a.pdf', size: 950 };

const ARTICLE = () => ({
  sections: [],
  displayItems: [
    { kind: 'figure', number: 1, l: 0.1 },
    { kind: 'table', number: 1, l: 0.1, t: 0.2, w: 0.5, h: 0.3, aspect: 1.5 },
    { kind: 'table', number: 2, l: 0.1, t: 0.2, w: 0.5, h: 0.3, aspect: 1.5, absent: true },
  ],
});

// A recorder over the real queue whose operation hands its hooks to the test; the monotonic
// clock reads 1000, 1010, 1020, ... so every step has a known time.
function recorderUnderTest() {
  const saved = [];
  const views = [];
  let clock = 1000;
  const { runCoreOp } = createCoreOpQueue({ log: { error: () => {} } });
  const recorder = createRunRecorder({
    saveAnalysis: (key, record) => saved.push([key, structuredClone(record)]),
    runCoreOp,
    now: () => (clock += 10) - 10,
  });
  const view = new Proxy({}, { get: (_, name) => (...args) => views.push([name, ...args.slice(0, -1)]) });
  let hooks;
  const done = recorder.run(META, (h) => { hooks = h; }, view, { front: true });
  return { recorder, saved, views, done, hooks: () => hooks };
}

test('table before article is dropped, and later table events update the table item', async () => {
  const { hooks, views, done, saved } = recorderUnderTest();
  hooks().onTable({ number: 1, typeset: { columns: 2 } });
  hooks().onTableSeat({ number: 1, l: 0.5 });
  assert.deepEqual(views, []);
  hooks().onArticle(ARTICLE());
  hooks().onTable({ number: 1, typeset: { columns: 2 } });
  hooks().onTable({ number: 2, typeset: null });
  hooks().onTable({ number: 3, typeset: { columns: 9 } });
  hooks().onTable({ number: '1', typeset: { columns: 9 } });
  hooks().onDone();
  await done;
  const [, record] = saved[0];
  const [, t1, t2] = record.article.displayItems;
  assert.deepEqual(t1.typeset, { columns: 2 });
  assert.equal('typeset' in t2, false, 'a failed reading leaves the item without typeset');
  assert.deepEqual(views.filter(([name]) => name === 'table').map(([, item]) => item.number), [1, 2],
    'the view hears of a failed reading too, so the item stops being typeset');
});

test('a table seat replaces only numbers, never clears absent, and replaces continued only when given', async () => {
  const { hooks, done, saved } = recorderUnderTest();
  hooks().onArticle(ARTICLE());
  const piece = { page: 3, l: 0, t: 0, w: 1, h: 0.1, aspect: 7 };
  hooks().onTableSeat({ number: 1, l: 0.2, t: '0.9', w: null, aspect: 2, absent: false, continued: [piece] });
  hooks().onTableSeat({ number: 1, continued: [] });
  hooks().onTableSeat({ number: 2, absent: false, h: 0.4 });
  hooks().onDone();
  await done;
  const [, t1, t2] = saved[0][1].article.displayItems;
  assert.deepEqual(t1, { kind: 'table', number: 1, l: 0.2, t: 0.2, w: 0.5, h: 0.3, aspect: 2, continued: [piece] });
  assert.deepEqual(t2, { kind: 'table', number: 2, l: 0.1, t: 0.2, w: 0.5, h: 0.4, aspect: 1.5, absent: true });
});

test('sections: appended one by one, replaced by a sections list, untouched by a payload without one', async () => {
  const { recorder, hooks, views, done, saved } = recorderUnderTest();
  hooks().onSection({ label: 'Introduction' });
  hooks().onSection({ label: 'Methods' });
  assert.deepEqual(recorder.liveSections(' a.pdf:950 '), [{ label: 'Introduction' }, { label: 'Methods' }]);
  hooks().onSections({});
  hooks().onSections({ sections: 'not a list' });
  assert.equal(recorder.liveSections('a.pdf:950').length, 2);
  hooks().onSections({ sections: [{ label: 'Results' }] });
  assert.deepEqual(recorder.liveSections('a.pdf:950'), [{ label: 'Results' }]);
  hooks().onDone();
  await done;
  assert.equal(recorder.liveSections('a.pdf:950'), null);
  assert.deepEqual(saved[0][1].sections, [{ label: 'Results' }]);
  assert.deepEqual(views.filter(([name]) => name === 'sections'), [['sections', [{ label: 'Results' }]]]);
});

test('the record is stored only at done, with the run timed on the monotonic clock', async () => {
  const { recorder, hooks, views, done, saved } = recorderUnderTest();
  // t0 was read at 1000.
  hooks().onStatus('Rendering pages…');
  hooks().onCounts({ title: 'A trial', tables: 1 });
  hooks().onCrossCheck({ references: {} });
  hooks().onProvenance({ engine: { parser: 148 } });
  hooks().onDocText(undefined);
  hooks().onStatus('Reading the authors…');
  assert.deepEqual(saved, []);
  hooks().onDone();
  const record = await done;
  assert.deepEqual(saved, [['a.pdf:950', {
    pdfKey: 'a.pdf:950', name: 'a.pdf', size: 950, title: 'A trial', sections: [],
    counts: { title: 'A trial', tables: 1 }, crosscheck: { references: {} }, engine: { parser: 148 }, ledger: [],
    run: { ms: 30, error: null, steps: [{ text: 'Rendering pages…', at: 10 }, { text: 'Reading the authors…', at: 20 }] },
  }]]);
  assert.deepEqual(record, saved[0][1], 'run resolves with the record');
  assert.deepEqual(views.map(([name]) => name), ['status', 'counts', 'crosscheck', 'docText', 'status', 'done']);
  assert.deepEqual(views[3], ['docText', '']);
  const [session] = recorder.sessionRuns;
  assert.equal(session.ms, 30);
  assert.deepEqual(session.counts, { title: 'A trial', tables: 1 });
});

test('a run that fails stores nothing and leaves its message on the session run', async () => {
  const { recorder, hooks, views, done, saved } = recorderUnderTest();
  hooks().onSection({ label: 'Introduction' });
  hooks().onError('This PDF could not be analysed (bad xref)');
  await done;
  assert.deepEqual(saved, []);
  assert.equal(recorder.liveSections('a.pdf:950'), null);
  assert.deepEqual(views.at(-1), ['error', 'This PDF could not be analysed (bad xref)']);
  assert.deepEqual(recorder.sessionRuns.map(({ key, name, ms, error }) => ({ key, name, ms, error })),
    [{ key: 'a.pdf:950', name: 'a.pdf', ms: 10, error: 'This PDF could not be analysed (bad xref)' }]);
});

test('a key of its own from the shell moves the run, its live sections and its record to that key', async () => {
  const { recorder, hooks, views, done, saved } = recorderUnderTest();
  hooks().onSection({ label: 'Introduction' });
  hooks().onKey('a.pdf (2):950');
  hooks().onKey('');
  hooks().onSection({ label: 'Methods' });
  assert.equal(recorder.liveSections('a.pdf:950'), null, 'the other PDF of that name has no run');
  assert.equal(recorder.liveSections('a.pdf (2):950').length, 2);
  hooks().onDone();
  await done;
  assert.deepEqual(saved.map(([key, record]) => [key, record.pdfKey, record.name]), [['a.pdf (2):950', 'a.pdf (2):950', 'a.pdf']]);
  assert.equal(recorder.liveSections('a.pdf (2):950'), null);
  assert.equal(recorder.sessionRuns[0].key, 'a.pdf (2):950');
  assert.deepEqual(views.filter(([name]) => name === 'key'), [['key', 'a.pdf (2):950']]);
});

test('the recorded sample run, replayed through the adapter, becomes one stored library record', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const lines = (await readFile(new URL('../fixtures/sample-run.jsonl', import.meta.url), 'utf8')).trim().split('\n').map((l) => JSON.parse(l));
  const storage = memoryStorage();
  const library = createLibraryStore({ storage, now: () => 1_700_000_000_000 });
  const transport = fakeTransport();
  const core = createLiveCore(transport, { scale: () => 1.5 });
  const recorder = createRunRecorder({ saveAnalysis: library.putRecord, runCoreOp: createCoreOpQueue().runCoreOp });
  const file = { name: 'sample.pdf', arrayBuffer: async () => new ArrayBuffer(12) };
  const meta = { pdfKey: 'sample.pdf:12', name: 'sample.pdf', size: 12 };
  const finished = recorder.run(meta, (hooks) => core.analyze(file, hooks), {}, { front: true });
  await settle();
  for (const { event, payload } of lines) transport.emit(event, payload);
  t.mock.timers.tick(60);
  await finished;

  const stored = JSON.parse(storage.getItem(LOCAL_LIBRARY_KEY))['sample.pdf:12'];
  const last = (name) => lines.filter((l) => l.event === name).at(-1).payload;
  assert.equal(stored.analyzedAt, 1_700_000_000_000);
  assert.equal(stored.title, last('counts').title);
  assert.deepEqual(stored.sections, last('sections').sections);
  assert.deepEqual(stored.counts, last('counts'));
  assert.deepEqual(stored.crosscheck, last('crosscheck'));
  assert.deepEqual([stored.engine, stored.ledger], [last('provenance').engine, last('provenance').ledger]);
  const table = stored.article.displayItems.find((d) => d.kind === 'table');
  assert.deepEqual(table.typeset, last('table').typeset);
  assert.equal(table.h, last('tableSeat').h);
  assert.equal(stored.run.error, null);
  assert.deepEqual(stored.run.steps.map((s) => s.text), ['Rendering pages…']);
  assert.ok(stored.run.steps.every((s) => s.at >= 0) && stored.run.ms >= 0);
  assert.equal('docText' in stored, false, 'the record holds no copy of the document text');
  assert.deepEqual(transport.listening(), []);
});
