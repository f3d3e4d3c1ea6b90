// The user's folders of the library and which manuscript is in which, kept in browser-local
// storage. A manuscript is in a folder only while that folder exists; otherwise it is unfiled.
import { browserStorage, isPlainObject, readJson, writeJson } from './storage.js';

export const FOLDERS_KEY = 'vt_doriv_folders_v1';

const trimmed = (value) => (typeof value === 'string' ? value.trim() : '');

function readStore(storage) {
  const value = readJson(FOLDERS_KEY, null, storage);
  const folders = Array.isArray(value?.folders)
    ? value.folders.filter((f) => isPlainObject(f) && trimmed(f.id)).map((f) => ({ id: trimmed(f.id), name: trimmed(f.name) }))
    : [];
  const assign = {};
  if (isPlainObject(value?.assign)) {
    for (const [key, id] of Object.entries(value.assign)) {
      if (trimmed(key) && trimmed(id)) assign[trimmed(key)] = trimmed(id);
    }
  }
  return { folders, assign };
}

const base36 = (n) => n.toString(36);

export function createFolderStore({ storage = browserStorage(), now = Date.now, random = Math.random } = {}) {
  const store = readStore(storage);
  const write = () => writeJson(FOLDERS_KEY, store, storage);
  const exists = (id) => store.folders.some((f) => f.id === id);
  const newId = () => `f${base36(now())}${Array.from({ length: 4 }, () => base36(Math.floor(random() * 36))).join('')}`;

  return {
    listFolders: () => store.folders.map((f) => ({ ...f })),
    createFolder(name) {
      const text = trimmed(name);
      if (!text) return undefined;
      const id = newId();
      store.folders.push({ id, name: text });
      write();
      return id;
    },
    renameFolder(id, name) {
      const folder = store.folders.find((f) => f.id === id);
      const text = trimmed(name);
      if (!folder || !text) return;
      folder.name = text;
      write();
    },
    deleteFolder(id) {
      store.folders = store.folders.filter((f) => f.id !== id);
      for (const [key, folder] of Object.entries(store.assign)) {
        if (folder === id) delete store.assign[key];
      }
      write();
    },
    assignFolder(pdfKey, id) {
      const key = trimmed(pdfKey);
      if (!key) return;
      if (id !== null && exists(trimmed(id))) store.assign[key] = trimmed(id);
      else delete store.assign[key];
      write();
    },
    folderOf(pdfKey) {
      const id = store.assign[trimmed(pdfKey)];
      return id && exists(id) ? id : null;
    },
  };
}
