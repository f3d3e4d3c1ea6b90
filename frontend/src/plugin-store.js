// What the plugin host keeps in browser-local storage: three settings maps (included, runs by
// itself, folded) and the last result of each plugin per manuscript. Each map is read once and
// then served from memory, so a write the quota refuses still holds for the page's life.
import { forgetRegistry } from './forget-registry.js';
import { browserStorage, isPlainObject, readObject, writeEvicting, writeJson } from './storage.js';

export const ENABLED_KEY = 'vt_doriv_plugins_enabled_v1';
export const AUTORUN_KEY = 'vt_doriv_plugins_autorun_v1';
export const COLLAPSED_KEY = 'vt_doriv_plugins_collapsed_v2';
export const RESULTS_KEY = 'vt_doriv_plugin_results_v1';

// An earlier tile for display items stood for both of today's.
function migrateEnabled(map, write) {
  if (!Object.hasOwn(map, 'tile-display')) return;
  for (const id of ['tile-tables', 'tile-figures']) {
    if (!Object.hasOwn(map, id)) map[id] = map['tile-display'];
  }
  delete map['tile-display'];
  write();
}

export function createPluginSettings({ storage = browserStorage(), onWriteFailed = warnOnce() } = {}) {
  const maps = new Map();

  function map(key) {
    if (!maps.has(key)) {
      const read = readObject(key, storage);
      maps.set(key, read);
      if (key === ENABLED_KEY) migrateEnabled(read, () => write(key));
    }
    return maps.get(key);
  }

  function write(key) {
    if (!writeJson(key, maps.get(key), storage)) onWriteFailed(key);
  }

  return {
    // The stored value for an id, or undefined.
    get: (key, id) => {
      const value = map(key)[id];
      return typeof value === 'boolean' ? value : undefined;
    },
    set(key, id, value) {
      map(key)[id] = Boolean(value);
      write(key);
    },
  };
}

function warnOnce() {
  let warned = false;
  return (key) => {
    if (warned) return;
    warned = true;
    console.warn(`plugin settings could not be stored (${key}); they hold until the page closes`);
  };
}

// pdfKey → (plugin id → result). Its manuscripts are kept in the order they were last written,
// so that a full quota drops the least recently written first, never the open one.
export function createResultStore({ storage = browserStorage(), registry = forgetRegistry } = {}) {
  let byKey = null;

  function all() {
    byKey ??= readObject(RESULTS_KEY, storage);
    return byKey;
  }

  const resultsOf = (pdfKey) => (isPlainObject(all()[pdfKey]) ? all()[pdfKey] : null);

  const store = {
    get(pdfKey, id) {
      const results = resultsOf(pdfKey);
      return results && Object.hasOwn(results, id) ? results[id] : null;
    },
    put(pdfKey, id, result) {
      const entries = all();
      const results = { ...resultsOf(pdfKey), [id]: result };
      delete entries[pdfKey];
      entries[pdfKey] = results;
      const order = new Map(Object.keys(entries).map((key, n) => [key, n]));
      const written = writeEvicting(RESULTS_KEY, entries, (_, key) => order.get(key), storage, { keep: [pdfKey] });
      byKey = written.kept;
    },
    forget(pdfKey) {
      const entries = all();
      if (!Object.hasOwn(entries, pdfKey)) return;
      delete entries[pdfKey];
      writeJson(RESULTS_KEY, entries, storage);
    },
  };
  registry.join(store.forget);
  return store;
}
