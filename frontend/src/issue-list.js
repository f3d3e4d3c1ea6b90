// The findings counted as "things to review": one group per kind, each a title and item texts.
// The review summary, the library's issue counts and the AI review all read them from here.
import { withJournalSections } from './journal-sections.js';
import { groupNumber, limitOf, plural } from './limits.js';

export const GROUP_CHIPS = {
  'Length & count limits': { key: 'limits', label: 'Over limit', tone: 'warn' },
  'Authors & affiliations': { key: 'authors', label: 'Authors', tone: 'info' },
  'Citations & references': { key: 'citations', label: 'Citations', tone: 'danger' },
  'Figures & tables': { key: 'display', label: 'Figures & tables', tone: 'blue' },
  'Internal consistency': { key: 'numbering', label: 'Numbering', tone: 'neutral' },
  'Inconsistent numbers': { key: 'numbers', label: 'Inconsistent numbers', tone: 'danger' },
  'Printed ORCID iDs': { key: 'orcid', label: 'ORCID iDs', tone: 'danger' },
};

export const chipOf = (title) => GROUP_CHIPS[title] ?? { key: 'other', label: title, tone: 'neutral' };

const list = (value) => (Array.isArray(value) ? value : []);
const isCount = (value) => typeof value === 'number' && Number.isFinite(value);

// A display kind's count: the counts' number, else how many the cross-check found captioned.
export function displayCount(counts, crosscheck, kind) {
  if (isCount(counts?.[kind])) return counts[kind];
  const defined = crosscheck?.[kind]?.defined;
  return Array.isArray(defined) ? defined.length : null;
}

// [tile key, label, value, unit] for every count held against a limit, in the issue list's order.
export function limitedCounts(counts, crosscheck) {
  const references = isCount(counts?.references) ? counts.references
    : (Array.isArray(crosscheck?.references?.references) ? crosscheck.references.references.length : null);
  return [
    ['abstract', 'Abstract', counts?.abstractWords, 'words'],
    ['body', 'Article', counts?.bodyWords, 'words'],
    ['references', 'References', references, ''],
    ['tables', 'Tables', displayCount(counts, crosscheck, 'tables'), ''],
    ['figures', 'Figures', displayCount(counts, crosscheck, 'figures'), ''],
    ['keywords', 'Keywords', Array.isArray(counts?.keywords) ? counts.keywords.length : null, ''],
  ];
}

function limitItems(counts, crosscheck) {
  if (!counts) return [];
  return limitedCounts(counts, crosscheck).flatMap(([key, label, value, unit]) => {
    const limit = limitOf(key);
    if (!isCount(value) || limit === null || value <= limit) return [];
    const u = unit ? ` ${unit}` : '';
    return [`${label}: ${groupNumber(value)}${u} — over the limit of ${groupNumber(limit)}${u} (by ${groupNumber(value - limit)})`];
  });
}

function authorItems(authors) {
  if (!authors?.available || !authors.verified) return [];
  const people = list(authors.authors);
  const linked = new Set(people.flatMap((a) => list(a?.affiliations)));
  return [
    ...people.filter((a) => list(a?.affiliations).length === 0).map((a) => `${a.name} — no affiliation listed`),
    ...list(authors.affiliations).filter((aff) => !linked.has(aff)).map((aff) => `${aff} — not linked to any author`),
  ];
}

const ORCID_PROBLEMS = {
  other: (found) => `is registered to ${found || 'someone else'}`,
  unregistered: () => 'is not registered',
  invalid: () => 'is not a valid iD',
};

// authorProfiles: the valid author look-up record's printed-iD outcomes, [{name, orcid, status, foundName}].
function orcidItems(authorProfiles) {
  return list(authorProfiles).flatMap((p) => {
    const problem = ORCID_PROBLEMS[p?.status];
    return problem ? [`${p.name} — the ORCID iD printed for them, ${p.orcid}, ${problem(p.foundName)}`] : [];
  });
}

function citationItems(references) {
  if (!references?.available) return [];
  const items = list(references.uncited).map((n) => `Reference [${n}] is never cited in the text`);
  const unmatched = Number(references.citationsWithoutMatch) || 0;
  if (unmatched > 0) {
    items.push(`${unmatched} in-text ${plural(unmatched, 'citation has', 'citations have')} no matching reference entry`);
  }
  return items;
}

function displayItems(crosscheck) {
  return [['figures', 'Figure'], ['tables', 'Table']].flatMap(([kind, label]) => [
    ...list(crosscheck?.[kind]?.definedNotReferenced).map((n) => `${label} ${n} is defined but never referenced in the text`),
    ...list(crosscheck?.[kind]?.referencedNotDefined).map((n) => `${label} ${n} is referenced but has no caption`),
  ]);
}

const numberItems = (crosscheck) => list(crosscheck?.numbers)
  .map((f) => `${f?.summary ?? f?.headline ?? ''} — ${list(f?.places).map((p) => p?.label).filter(Boolean).join(' · ')}`);

export function issueGroups(counts, crosscheck, { authorProfiles = null, numbers = false } = {}) {
  const groups = [
    ['Length & count limits', limitItems(counts, crosscheck)],
    ['Authors & affiliations', authorItems(crosscheck?.authors)],
    ['Printed ORCID iDs', orcidItems(authorProfiles)],
    ['Citations & references', citationItems(crosscheck?.references)],
    ['Figures & tables', displayItems(crosscheck)],
    ['Internal consistency', list(crosscheck?.invariants).map((i) => i?.message).filter(Boolean)],
    ['Inconsistent numbers', numbers ? numberItems(crosscheck) : []],
  ];
  return groups.filter(([, items]) => items.length > 0).map(([title, items]) => ({ title, items }));
}

// The number of things to review of a library record, with the journal's sections counted.
export function issueCount(record, { numbers = false } = {}) {
  const counts = withJournalSections(record?.counts ?? null, record?.article ?? null);
  return issueGroups(counts, record?.crosscheck ?? null, { numbers })
    .reduce((n, group) => n + group.items.length, 0);
}
