import assert from 'node:assert/strict';
import { test } from 'node:test';
import { allObservations, recordObservation, verdictCounts } from '../../src/observations.js';
import { memoryStorage } from '../support/memory-storage.mjs';

const KEY = 'vt.observations.v1';
const stored = (storage) => JSON.parse(storage.getItem(KEY));

test('one subject keeps one entry, with the later verdict and time', () => {
  const storage = memoryStorage();
  const first = recordObservation({ pdfKey: ' a.pdf:9 ', subject: ' jump:x ', text: 'x', engine: { parser: 148 } }, { storage, now: 100 });
  assert.deepEqual(first, { subject: 'jump:x', firstSeenAt: 100, text: 'x', verdict: 'unverified', source: 'user', at: 100, engine: { parser: 148 } });
  const again = recordObservation({ pdfKey: 'a.pdf:9', subject: 'jump:x', verdict: 'incorrect', source: 'auto' }, { storage, now: 250 });
  assert.deepEqual(again, { subject: 'jump:x', firstSeenAt: 100, text: 'x', verdict: 'incorrect', source: 'auto', at: 250, engine: { parser: 148 } });
  assert.deepEqual(stored(storage), { 'a.pdf:9': [again] });
  recordObservation({ pdfKey: 'b.pdf:1', subject: 's', verdict: 'correct' }, { storage, now: 300 });
  assert.deepEqual(allObservations(storage).map((o) => [o.pdfKey, o.subject]), [['a.pdf:9', 'jump:x'], ['b.pdf:1', 's']]);
  assert.deepEqual(verdictCounts(storage), { correct: 1, incorrect: 1, unverified: 0 });
});

test('blank keys or subjects and unknown verdicts are refused; unreadable data counts as empty', () => {
  const storage = memoryStorage({ initial: { [KEY]: '{"a.pdf:1": [' } });
  for (const bad of [{ pdfKey: ' ', subject: 's' }, { pdfKey: 'k', subject: '' }, { pdfKey: 'k', subject: 's', verdict: 'maybe' }]) {
    assert.equal(recordObservation(bad, { storage }), null);
  }
  assert.deepEqual(allObservations(storage), []);
  assert.ok(recordObservation({ pdfKey: 'k', subject: 's' }, { storage: null }), 'a failed write is ignored');
});

test('each manuscript keeps its 500 latest; a full quota drops the manuscripts observed longest ago', () => {
  const storage = memoryStorage();
  for (let i = 0; i < 502; i += 1) recordObservation({ pdfKey: 'm', subject: `s${i}` }, { storage, now: i });
  const list = stored(storage).m;
  assert.equal(list.length, 500);
  assert.deepEqual([list[0].subject, list.at(-1).subject], ['s2', 's501']);

  const text = 'x'.repeat(100);
  const entry = (at) => ({ subject: 's', firstSeenAt: at, text, verdict: 'unverified', source: 'user', at });
  const initial = { old: [entry(10)], recent: [entry(5), entry(900)], middle: [entry(400)] };
  const full = memoryStorage({ initial: { [KEY]: JSON.stringify(initial) }, quota: KEY.length + JSON.stringify(initial).length + 20 });
  recordObservation({ pdfKey: 'new', subject: 's', text }, { storage: full, now: 1000 });
  assert.deepEqual(Object.keys(stored(full)).sort(), ['middle', 'new', 'recent']);
});
