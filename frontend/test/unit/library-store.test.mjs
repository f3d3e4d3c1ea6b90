import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createLibraryStore, LOCAL_LIBRARY_KEY } from '../../src/library-store.js';
import { fakeTransport } from '../support/fake-transport.mjs';
import { memoryStorage } from '../support/memory-storage.mjs';

function logLines() {
  const lines = [];
  return { lines, error: (text) => lines.push(text) };
}

const localLibrary = (records) => memoryStorage({ initial: { [LOCAL_LIBRARY_KEY]: JSON.stringify(records) } });

test('loading in the shell: the back end list first, then the old local records it lacks are moved over', async () => {
  const storage = localLibrary({
    'a.pdf:1': { pdfKey: 'a.pdf:1', title: 'local copy' },
    'b.pdf:2': { pdfKey: 'b.pdf:2', title: 'only local' },
    'c.pdf:3': 'not a record',
  });
  const shell = fakeTransport((command) => (command === 'library_load_all'
    ? [{ pdfKey: 'a.pdf:1', title: 'back end copy' }, { title: 'no key' }, null]
    : null));
  const store = createLibraryStore({ shell, storage, log: logLines() });
  await store.loadLibrary();
  assert.equal(store.getRecord('a.pdf:1').title, 'back end copy');
  assert.equal(store.getRecord('b.pdf:2').title, 'only local');
  assert.equal(store.getRecord('c.pdf:3'), null);
  assert.equal(store.listRecords().length, 2);
  assert.deepEqual(shell.log, [
    ['invoke', 'library_load_all', {}],
    ['invoke', 'library_save', { pdfKey: 'b.pdf:2', data: JSON.stringify({ pdfKey: 'b.pdf:2', title: 'only local' }) }],
  ]);
  assert.equal(storage.getItem(LOCAL_LIBRARY_KEY), null, 'the old key is removed once read');
});

test('the old local records stay until the shell has saved every one of them', async () => {
  const storage = localLibrary({ 'b.pdf:2': { title: 'only local' } });
  const log = logLines();
  const shell = fakeTransport((command) => {
    if (command === 'library_save') throw new Error('could not write analysis.json');
    return [];
  });
  const store = createLibraryStore({ shell, storage, log });
  await store.loadLibrary();
  assert.equal(store.getRecord('b.pdf:2').title, 'only local');
  assert.notEqual(storage.getItem(LOCAL_LIBRARY_KEY), null);
  assert.deepEqual(log.lines, ['library_save']);
});

test('when the back end list cannot be loaded, the failure is logged and nothing is migrated over it', async () => {
  const storage = localLibrary({ 'a.pdf:1': { title: 'local copy' } });
  const log = logLines();
  const shell = fakeTransport(() => { throw new Error('library folder unreadable'); });
  const store = createLibraryStore({ shell, storage, log });
  await store.loadLibrary();
  assert.deepEqual(log.lines, ['library load failed']);
  assert.deepEqual(store.listRecords(), []);
  assert.equal(shell.log.length, 1, 'no library_save could overwrite the unread back-end copy');
  assert.notEqual(storage.getItem(LOCAL_LIBRARY_KEY), null);
});

test('records: fields laid over key and time, trimmed keys, blank keys ignored, newest first', async () => {
  const shell = fakeTransport();
  let clock = 100;
  const store = createLibraryStore({ shell, storage: memoryStorage(), now: () => clock });
  assert.equal(await store.putRecord('  ', { title: 'x' }), false);
  assert.equal(await store.putRecord(' a.pdf:1 ', { title: 'first' }), true);
  clock = 300;
  await store.putRecord('b.pdf:2', { title: 'second', analyzedAt: 200, pdfKey: 'kept as given' });
  clock = 400;
  await store.putRecord('c.pdf:3', { title: 'third', analyzedAt: undefined });
  assert.deepEqual(store.getRecord('a.pdf:1 '), { pdfKey: 'a.pdf:1', analyzedAt: 100, title: 'first' });
  assert.equal(store.getRecord('b.pdf:2').pdfKey, 'kept as given');
  assert.deepEqual(store.listRecords().map((r) => r.title), ['second', 'first', 'third']);

  assert.equal(await store.updateRecord('missing', { title: 'no' }), false);
  await store.updateRecord('a.pdf:1', { referenceFields: { complete: true } });
  assert.deepEqual(store.getRecord('a.pdf:1'), { pdfKey: 'a.pdf:1', analyzedAt: 100, title: 'first', referenceFields: { complete: true } });

  await store.removeRecord(' c.pdf:3');
  assert.equal(store.getRecord('c.pdf:3'), null);
  const commands = shell.log.map(([, command, args]) => [command, args.pdfKey]);
  assert.deepEqual(commands, [
    ['library_save', 'a.pdf:1'], ['library_save', 'b.pdf:2'], ['library_save', 'c.pdf:3'],
    ['library_save', 'a.pdf:1'], ['library_delete', 'c.pdf:3'],
  ]);
});

test('outside the shell the whole map lives under the local key, and a full storage is reported', async () => {
  const storage = memoryStorage();
  const store = createLibraryStore({ storage, now: () => 5 });
  await store.putRecord('a.pdf:1', { title: 'A' });
  await store.putRecord('b.pdf:2', { title: 'B' });
  await store.removeRecord('b.pdf:2');
  assert.deepEqual(JSON.parse(storage.getItem(LOCAL_LIBRARY_KEY)), { 'a.pdf:1': { pdfKey: 'a.pdf:1', analyzedAt: 5, title: 'A' } });

  const again = createLibraryStore({ storage });
  await again.loadLibrary();
  assert.equal(again.getRecord('a.pdf:1').title, 'A');

  const log = logLines();
  const full = createLibraryStore({ storage: memoryStorage({ quota: 40 }), log });
  assert.equal(await full.putRecord('a.pdf:1', { title: 'A long title that does not fit' }), false);
  assert.deepEqual(log.lines, ['library_save']);
});
