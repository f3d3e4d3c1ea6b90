// The library store: the one in-memory map pdfKey → library record of the page. Inside the
// desktop shell every record is its manuscript's "analysis.json", written through the library
// commands; outside it (the mock core) the whole map lives under one local-storage key, which is
// also where an earlier version of the application kept it.
import { browserStorage, isPlainObject, readObject, removeKey, writeJson } from './storage.js';

export const LOCAL_LIBRARY_KEY = 'vt_doriv_analysis_v1';

const keyOf = (pdfKey) => String(pdfKey ?? '').trim();
const timeOf = (record) => (typeof record?.analyzedAt === 'number' ? record.analyzedAt : 0);

// shell: the shell's transport (core-bridge.js), or null outside the shell.
export function createLibraryStore({ shell = null, storage = browserStorage(), log = console, now = Date.now } = {}) {
  const records = new Map();

  // True when the record reached its place.
  async function save(key) {
    if (!shell) return saveLocally();
    try {
      await shell.invoke('library_save', { pdfKey: key, data: JSON.stringify(records.get(key)) });
      return true;
    } catch (error) {
      log.error('library_save', error);
      return false;
    }
  }

  function saveLocally() {
    const ok = writeJson(LOCAL_LIBRARY_KEY, Object.fromEntries(records), storage);
    if (!ok) log.error('library_save', 'the local library could not be written');
    return ok;
  }

  // Records kept under the local key by an earlier version move into the shell's library; the
  // shell's own copy of a manuscript wins. The local key goes only once every record it held is
  // safe in the library, so a failed save loses nothing.
  async function migrateLocal() {
    const local = readObject(LOCAL_LIBRARY_KEY, storage);
    let allSafe = true;
    for (const [pdfKey, record] of Object.entries(local)) {
      const key = keyOf(pdfKey);
      if (!key || !isPlainObject(record) || records.has(key)) continue;
      records.set(key, record);
      if (!(await save(key))) allSafe = false;
    }
    if (allSafe && Object.keys(local).length > 0) removeKey(LOCAL_LIBRARY_KEY, storage);
  }

  async function loadLibrary() {
    if (!shell) {
      for (const [pdfKey, record] of Object.entries(readObject(LOCAL_LIBRARY_KEY, storage))) {
        if (keyOf(pdfKey) && isPlainObject(record)) records.set(keyOf(pdfKey), record);
      }
      return;
    }
    let stored;
    try {
      stored = await shell.invoke('library_load_all', {});
    } catch (error) {
      // Without the shell's list the migration cannot tell which copy is newer: it waits.
      log.error('library load failed', error);
      return;
    }
    for (const record of Array.isArray(stored) ? stored : []) {
      if (isPlainObject(record) && keyOf(record.pdfKey)) records.set(keyOf(record.pdfKey), record);
    }
    await migrateLocal();
  }

  function putRecord(pdfKey, fields) {
    const key = keyOf(pdfKey);
    if (!key) return Promise.resolve(false);
    records.set(key, { pdfKey: key, analyzedAt: now(), ...fields });
    return save(key);
  }

  function updateRecord(pdfKey, fields) {
    const key = keyOf(pdfKey);
    const old = records.get(key);
    if (!old) return Promise.resolve(false);
    records.set(key, { ...old, ...fields });
    return save(key);
  }

  function getRecord(pdfKey) {
    return records.get(keyOf(pdfKey)) ?? null;
  }

  function removeRecord(pdfKey) {
    const key = keyOf(pdfKey);
    records.delete(key);
    if (!shell) return Promise.resolve(saveLocally());
    return shell.invoke('library_delete', { pdfKey: key }).then(() => true, () => false);
  }

  function listRecords() {
    return [...records.values()].sort((a, b) => timeOf(b) - timeOf(a));
  }

  return { loadLibrary, putRecord, updateRecord, getRecord, removeRecord, listRecords };
}
