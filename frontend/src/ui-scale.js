// The interface scale: one custom property on the root element, from which the style sheet
// takes its base font size, kept in browser-local storage and changed with ⌘/Ctrl and = + - 0.
import { browserStorage, readJson, writeJson } from './storage.js';

export const UI_SCALE_KEY = 'vt_ui_scale';
const MIN = 0.8;
const MAX = 1.6;
const STEP = 0.1;

export function setUiScale(value, { root = document.documentElement, storage = browserStorage() } = {}) {
  const scale = Math.round(Math.min(MAX, Math.max(MIN, value)) * 100) / 100;
  root.style.setProperty('--ui-scale', String(scale));
  writeJson(UI_SCALE_KEY, scale, storage);
  return scale;
}

export function currentUiScale(root = document.documentElement) {
  const value = Number.parseFloat(getComputedStyle(root).getPropertyValue('--ui-scale'));
  return value > 0 ? value : 1;
}

// [key, next scale from the current one]
const SCALE_KEYS = new Map([
  ['=', (s) => s + STEP],
  ['+', (s) => s + STEP],
  ['-', (s) => s - STEP],
  ['0', () => 1],
]);

export function installUiScale({ root = document.documentElement, storage = browserStorage() } = {}) {
  const stored = readJson(UI_SCALE_KEY, null, storage);
  if (typeof stored === 'number' && stored > 0) setUiScale(stored, { root, storage });
  root.ownerDocument.addEventListener('keydown', (event) => {
    const next = SCALE_KEYS.get(event.key);
    if (!next || !(event.metaKey || event.ctrlKey) || event.altKey) return;
    event.preventDefault();
    setUiScale(next(currentUiScale(root)), { root, storage });
  });
}
