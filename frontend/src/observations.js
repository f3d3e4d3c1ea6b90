// Observations for the developer window: per manuscript, one entry per subject (a failed jump,
// a verdict on a finding), the 500 latest kept. The store is derived data, so a full quota
// drops the manuscripts observed longest ago.
import { browserStorage, isPlainObject, readObject, writeEvicting } from './storage.js';

const KEY = 'vt.observations.v1';
const PER_MANUSCRIPT = 500;
const VERDICTS = ['correct', 'incorrect', 'unverified'];

const listOf = (value) => (Array.isArray(value) ? value.filter(isPlainObject) : []);
const atOf = (entry) => Number(entry?.at) || 0;
const latestAt = (list) => listOf(list).reduce((latest, entry) => Math.max(latest, atOf(entry)), 0);

function readAll(storage) {
  const stored = readObject(KEY, storage);
  return Object.fromEntries(Object.entries(stored).filter(([, list]) => Array.isArray(list)));
}

function latestOnly(list) {
  if (list.length <= PER_MANUSCRIPT) return list;
  const kept = new Set([...list].sort((a, b) => atOf(b) - atOf(a)).slice(0, PER_MANUSCRIPT));
  return list.filter((entry) => kept.has(entry));
}

// The stored observation, or null when the key or subject is blank or the verdict unknown.
export function recordObservation(
  { pdfKey, subject, text, verdict = 'unverified', source = 'user', engine = null } = {},
  { storage = browserStorage(), now = Date.now() } = {},
) {
  const key = String(pdfKey ?? '').trim();
  const about = String(subject ?? '').trim();
  if (key === '' || about === '' || !VERDICTS.includes(verdict)) return null;
  const all = readAll(storage);
  const list = listOf(all[key]);
  let entry = list.find((o) => o.subject === about);
  if (!entry) {
    entry = { subject: about, firstSeenAt: now };
    list.push(entry);
  }
  entry.text = typeof text === 'string' ? text : (entry.text ?? '');
  entry.verdict = verdict;
  entry.source = source === 'auto' ? 'auto' : 'user';
  entry.at = now;
  if (engine !== null && engine !== undefined) entry.engine = engine;
  all[key] = latestOnly(list);
  writeEvicting(KEY, all, latestAt, storage);
  return { ...entry };
}

export function allObservations(storage = browserStorage()) {
  return Object.entries(readAll(storage)).flatMap(([pdfKey, list]) => listOf(list).map((o) => ({ ...o, pdfKey })));
}

export function verdictCounts(storage = browserStorage()) {
  const counts = { correct: 0, incorrect: 0, unverified: 0 };
  for (const o of allObservations(storage)) if (Object.hasOwn(counts, o.verdict)) counts[o.verdict] += 1;
  return counts;
}
