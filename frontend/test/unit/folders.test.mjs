import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FOLDERS_KEY, createFolderStore } from '../../src/folders.js';
import { createForgetRegistry, forgetEntry } from '../../src/forget-registry.js';
import { createResultStore } from '../../src/plugin-store.js';
import { memoryStorage } from '../support/memory-storage.mjs';

test('folder ids are "f", the time in base 36 and four random base-36 characters', () => {
  const store = createFolderStore({ storage: memoryStorage(), now: () => 1_700_000_000_000, random: () => 0.5 });
  assert.equal(store.createFolder('  Reviews  '), `f${(1_700_000_000_000).toString(36)}iiii`);
  assert.deepEqual(store.listFolders().map((f) => f.name), ['Reviews']);
  assert.equal(store.createFolder('   '), undefined);
});

test('an assignment counts only while its folder exists, and survives a new page', () => {
  const storage = memoryStorage();
  const store = createFolderStore({ storage });
  const a = store.createFolder('A');
  const b = store.createFolder('B');
  store.assignFolder(' x.pdf:1 ', a);
  store.assignFolder('y.pdf:2', b);
  store.assignFolder('z.pdf:3', 'f-gone');
  store.renameFolder(a, '  ');
  store.deleteFolder(b);
  const again = createFolderStore({ storage });
  assert.deepEqual(again.listFolders(), [{ id: a, name: 'A' }]);
  assert.deepEqual(['x.pdf:1', 'y.pdf:2', 'z.pdf:3'].map(again.folderOf), [a, null, null]);
  // a folder gone behind the store's back: its manuscripts are unfiled
  storage.setItem(FOLDERS_KEY, JSON.stringify({ folders: [], assign: { 'x.pdf:1': a } }));
  assert.equal(createFolderStore({ storage }).folderOf('x.pdf:1'), null);
});

test('unreadable or ill-typed folder data counts as none', () => {
  for (const text of ['{', '[]', '{"folders":{},"assign":[]}', '{"folders":[{"name":"no id"}, 3],"assign":{"k":7}}']) {
    const store = createFolderStore({ storage: memoryStorage({ initial: { [FOLDERS_KEY]: text } }) });
    assert.deepEqual(store.listFolders(), [], text);
    assert.equal(store.folderOf('k'), null, text);
  }
});

test('forgetting a manuscript clears every store that joined, under the normalised key', () => {
  const storage = memoryStorage({
    initial: {
      notes: JSON.stringify({ 'a b.pdf:9': { notepad: 'mine' }, 'other.pdf:1': { notepad: 'keep' } }),
      'vt.observations.v1': JSON.stringify([{ pdfKey: 'a b.pdf:9' }]),
    },
  });
  const registry = createForgetRegistry();
  registry.join(forgetEntry('notes', { storage }));
  const results = createResultStore({ storage, registry });
  results.put('a  b.pdf:9', 'plugin', { ok: true });
  results.put('other.pdf:1', 'plugin', { ok: true });
  registry.join(() => { throw new Error('a broken store'); });
  const log = console.error;
  console.error = () => {};
  try {
    // the library's key; the notes file it with its white space collapsed
    registry.forget('a  b.pdf:9');
  } finally {
    console.error = log;
  }
  assert.deepEqual(Object.keys(JSON.parse(storage.getItem('notes'))), ['other.pdf:1']);
  assert.equal(results.get('a  b.pdf:9', 'plugin'), null);
  assert.deepEqual(Object.keys(JSON.parse(storage.getItem('vt_doriv_plugin_results_v1'))), ['other.pdf:1']);
  assert.equal(storage.getItem('vt.observations.v1'), JSON.stringify([{ pdfKey: 'a b.pdf:9' }]), 'the observation log stays');
});
