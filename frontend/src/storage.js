// Browser-local storage, one JSON value per key. Reads fall back to a default; writes say whether
// they landed, because the whole origin shares one small quota (about 5 MB) and a full quota
// makes every later write fail. Stores of derived results make room by dropping their oldest
// entries (writeEvicting); stores of the user's own writing must tell the user instead.

export function browserStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // storage refused by the browser
  }
}

export function readJson(key, fallback, storage = browserStorage()) {
  try {
    const text = storage?.getItem(key);
    return text === null || text === undefined ? fallback : JSON.parse(text);
  } catch {
    return fallback;
  }
}

export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// An object stored under key; anything else counts as empty.
export function readObject(key, storage = browserStorage()) {
  const value = readJson(key, null, storage);
  return isPlainObject(value) ? value : {};
}

function attempt(storage, key, value) {
  if (!storage) return { ok: false, full: false };
  try {
    storage.setItem(key, JSON.stringify(value));
    return { ok: true, full: false };
  } catch (error) {
    return { ok: false, full: isQuotaError(error) };
  }
}

function isQuotaError(error) {
  return error?.name === 'QuotaExceededError' || error?.name === 'NS_ERROR_DOM_QUOTA_REACHED' || error?.code === 22;
}

// True when the value was stored.
export function writeJson(key, value, storage = browserStorage()) {
  return attempt(storage, key, value).ok;
}

export function removeKey(key, storage = browserStorage()) {
  try {
    storage?.removeItem(key);
    return Boolean(storage);
  } catch {
    return false;
  }
}

// Writes an object of entries; while the quota is full, drops the fewest oldest entries (by
// ageOf(entry, id), smaller is older) that make it fit, found in a logarithmic number of tries.
// The ids in keep are never dropped: when even they do not fit, nothing is written. A failed
// write leaves the stored value as it was, so the last good try is what stays stored. Answers
// whether it was stored and the entries kept, which the store should hold from then on. pack
// turns the entries into the stored value, for a store whose entries sit nested in it.
export function writeEvicting(key, entries, ageOf, storage = browserStorage(), { keep = [], pack = (e) => e } = {}) {
  const age = (id) => Number(ageOf(entries[id], id)) || 0;
  const kept = new Set(keep);
  const ids = Object.keys(entries).filter((id) => !kept.has(id)).sort((a, b) => age(a) - age(b));
  const keptAfter = (dropped) => {
    const gone = new Set(ids.slice(0, dropped));
    return Object.fromEntries(Object.entries(entries).filter(([id]) => !gone.has(id)));
  };
  const refused = { ok: false, kept: entries, evicted: [] };
  let tried = attempt(storage, key, pack(entries));
  if (tried.ok) return { ok: true, kept: entries, evicted: [] };
  // Too many dropped fit; too few do not: double until it fits, then halve the gap.
  let tooFew = 0;
  let enough = -1;
  for (let step = 1; enough < 0; step *= 2) {
    if (!tried.full || tooFew === ids.length) return refused;
    const dropped = Math.min(ids.length, tooFew + step);
    tried = attempt(storage, key, pack(keptAfter(dropped)));
    if (tried.ok) enough = dropped;
    else tooFew = dropped;
  }
  while (enough - tooFew > 1) {
    const dropped = Math.floor((tooFew + enough) / 2);
    tried = attempt(storage, key, pack(keptAfter(dropped)));
    if (tried.ok) enough = dropped;
    else if (tried.full) tooFew = dropped;
    else break;
  }
  return { ok: true, kept: keptAfter(enough), evicted: ids.slice(0, enough) };
}
