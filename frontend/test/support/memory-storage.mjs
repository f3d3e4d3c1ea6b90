// An in-memory local storage with an optional quota in characters (keys and values), which
// throws the browser's QuotaExceededError when a write would exceed it.
export function memoryStorage({ quota = Infinity, initial = {} } = {}) {
  const items = new Map(Object.entries(initial));
  const used = (except) => [...items].reduce((n, [k, v]) => (k === except ? n : n + k.length + v.length), 0);
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      const text = String(value);
      if (used(key) + key.length + text.length > quota) throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
      items.set(key, text);
    },
    removeItem: (key) => items.delete(key),
    keys: () => [...items.keys()],
  };
}
