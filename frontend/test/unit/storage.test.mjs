import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readJson, readObject, removeKey, writeEvicting, writeJson } from '../../src/storage.js';
import { memoryStorage } from '../support/memory-storage.mjs';

test('reads fall back to the default for a missing, unreadable or unavailable value', () => {
  const storage = memoryStorage({ initial: { good: '{"a":1}', bad: '{"a":', list: '[1]' } });
  const refusing = { getItem: () => { throw new DOMException('denied', 'SecurityError'); } };
  assert.deepEqual(readJson('good', null, storage), { a: 1 });
  assert.equal(readJson('bad', 'fallback', storage), 'fallback');
  assert.equal(readJson('missing', 'fallback', storage), 'fallback');
  assert.equal(readJson('good', 'fallback', refusing), 'fallback');
  assert.equal(readJson('good', 'fallback', null), 'fallback');
  assert.deepEqual(readObject('list', storage), {});
  assert.deepEqual(readObject('good', storage), { a: 1 });
});

test('writes report whether they landed', () => {
  const storage = memoryStorage({ quota: 20 });
  assert.equal(writeJson('k', 'short', storage), true);
  assert.equal(writeJson('k', 'far too long for the quota', storage), false);
  assert.equal(storage.getItem('k'), '"short"', 'a failed write leaves the old value');
  assert.equal(writeJson('k', 1, null), false);
  assert.equal(removeKey('k', storage), true);
  assert.equal(storage.getItem('k'), null);
});

test('a derived store evicts its oldest entries until the write fits', () => {
  const entries = Object.fromEntries(['e', 'a', 'd', 'b', 'c'].map((id) => [id, { at: id.charCodeAt(0), text: 'x'.repeat(20) }]));
  const size = (ids) => 'r'.length + JSON.stringify(Object.fromEntries(ids.map((id) => [id, entries[id]]))).length;
  const storage = memoryStorage({ quota: size(['c', 'd', 'e']) });
  const result = writeEvicting('r', entries, (entry) => entry.at, storage);
  assert.equal(result.ok, true);
  assert.deepEqual(result.evicted, ['a', 'b']);
  assert.deepEqual(Object.keys(result.kept).sort(), ['c', 'd', 'e']);
  assert.deepEqual(Object.keys(JSON.parse(storage.getItem('r'))).sort(), ['c', 'd', 'e']);

  const tiny = writeEvicting('r', entries, (entry) => entry.at, memoryStorage({ quota: 1 }));
  assert.deepEqual(tiny, { ok: false, kept: entries, evicted: [] }, 'nothing fits: the entries stay in memory');
  const refused = { setItem: () => { throw new DOMException('denied', 'SecurityError'); } };
  assert.equal(writeEvicting('r', entries, (entry) => entry.at, refused).evicted.length, 0, 'only a full quota evicts');
});
