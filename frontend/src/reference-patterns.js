// Which authors, years and sources the matched registry records of a reference list lean on.
import { checkOf, matchedRecord } from './reference-checks.js';

const OLD_AFTER_YEARS = 10;
const SHARE = { author: 1 / 3, self: 1 / 10, old: 1 / 2, source: 1 / 4 };
const BIN_WIDTHS = [1, 5, 10, 25, 50, 100, 200];
const MAX_BINS = 20;

export const nameKey = (text) => String(text ?? '').normalize('NFKC').toLowerCase().replace(/[.,]/g, '')
  .replace(/\s+/g, ' ').trim();

const usableName = (key) => key.split(' ').filter((w) => w.length > 1).length >= 2;

function bucketInto(map, key, label, number) {
  let bucket = map.get(key);
  if (!bucket) {
    bucket = { key, label, numbers: [], count: 0, manuscriptAuthorIndex: null };
    map.set(key, bucket);
  }
  if (!bucket.numbers.includes(number)) {
    bucket.numbers.push(number);
    bucket.count += 1;
  }
}

// Each usable manuscript author name's key → its spelling and place; a key met twice maps to nothing.
function manuscriptAuthors(names) {
  const byKey = new Map();
  (Array.isArray(names) ? names : []).forEach((name, index) => {
    const key = nameKey(name);
    if (!usableName(key)) return;
    byKey.set(key, byKey.has(key) ? null : { label: String(name), index });
  });
  return byKey;
}

const byCountThenLabel = (a, b) => b.count - a.count || a.label.localeCompare(b.label);

export function buildPatterns(refs, record, authorNames = []) {
  const list = Array.isArray(refs) ? refs : [];
  const coverage = { total: list.length, matched: 0, authors: 0, years: 0, sources: 0 };
  const authors = new Map();
  const years = new Map();
  const sources = new Map();
  for (const ref of list) {
    const found = matchedRecord(checkOf(record, ref));
    if (!found) continue;
    coverage.matched += 1;
    const names = (found.authors ?? []).filter((n) => typeof n === 'string' && nameKey(n) !== '');
    if (names.length > 0) coverage.authors += 1;
    for (const name of names) bucketInto(authors, nameKey(name), name, ref.number);
    const year = found.year == null ? '' : String(found.year);
    if (/^[12]\d{3}$/.test(year)) {
      coverage.years += 1;
      bucketInto(years, year, year, ref.number);
    }
    if (nameKey(found.journal) !== '') {
      coverage.sources += 1;
      bucketInto(sources, nameKey(found.journal), found.journal, ref.number);
    }
  }
  const own = manuscriptAuthors(authorNames);
  const authorBuckets = [...authors.values()].map((b) => {
    const mine = own.get(b.key);
    return mine ? { ...b, label: mine.label, manuscriptAuthorIndex: mine.index } : b;
  }).filter((b) => b.count > 1 || b.manuscriptAuthorIndex !== null).sort(byCountThenLabel);
  const selfCitations = authorBuckets.filter((b) => b.manuscriptAuthorIndex !== null);
  return {
    coverage,
    authors: authorBuckets,
    years: [...years.values()].sort((a, b) => Number(a.key) - Number(b.key)),
    sources: [...sources.values()].filter((b) => b.count > 1).sort(byCountThenLabel),
    selfCitations,
    selfReferenceCount: new Set(selfCitations.flatMap((b) => b.numbers)).size,
  };
}

// Bins of the years buckets: the narrowest width that gives at most twenty.
export function yearBins(yearBuckets) {
  const list = Array.isArray(yearBuckets) ? yearBuckets : [];
  if (list.length === 0) return { width: 1, bins: [] };
  const ys = list.map((b) => Number(b.key));
  const min = Math.min(...ys);
  const max = Math.max(...ys);
  const width = BIN_WIDTHS.find((w) => Math.floor(max / w) - Math.floor(min / w) + 1 <= MAX_BINS) ?? BIN_WIDTHS.at(-1);
  const bins = [];
  for (let start = Math.floor(min / width) * width; start <= Math.floor(max / width) * width; start += width) {
    const inside = list.filter((b) => Number(b.key) >= start && Number(b.key) < start + width);
    const numbers = [...new Set(inside.flatMap((b) => b.numbers))];
    bins.push({ start, label: width === 1 ? String(start) : `${start}–${start + width - 1}`, numbers, count: numbers.length });
  }
  return { width, bins };
}

// What stands out, in order, each with the tab it belongs to.
export function patternNotes(p, { year = new Date().getFullYear() } = {}) {
  const notes = [];
  const top = p.authors[0];
  const topIsOwn = Boolean(top && p.coverage.authors > 0 && top.count / p.coverage.authors > SHARE.author);
  if (topIsOwn) {
    const own = top.manuscriptAuthorIndex !== null ? ' (and of this manuscript)' : '';
    notes.push({ tab: 'authors', text: `${top.label} is an author of ${top.count} of ${p.coverage.authors} references${own}.` });
  }
  const noted = topIsOwn && top.manuscriptAuthorIndex !== null;
  if (p.coverage.total > 0 && p.selfReferenceCount / p.coverage.total > SHARE.self && !noted) {
    notes.push({ tab: 'authors', text: `${p.selfReferenceCount} of ${p.coverage.total} references share an author with this manuscript.` });
  }
  const old = new Set(p.years.filter((b) => Number(b.key) < year - OLD_AFTER_YEARS).flatMap((b) => b.numbers)).size;
  if (p.coverage.years > 0 && old > p.coverage.years * SHARE.old) {
    notes.push({ tab: 'years', text: `${old} of ${p.coverage.years} references are more than ${OLD_AFTER_YEARS} years old.` });
  }
  const source = p.sources[0];
  if (source && source.count / p.coverage.sources > SHARE.source) {
    notes.push({ tab: 'sources', text: `${source.label} published ${source.count} of ${p.coverage.sources} references.` });
  }
  return notes;
}
