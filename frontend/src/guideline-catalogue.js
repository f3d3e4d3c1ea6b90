// The guideline catalogue as the checks, the guideline browser and the reports read it: loaded
// once, on first need, its records checked against the record format (a record that fails is
// left out, with its reasons on the console), and split into the two containers.

export const STATISTICS_SET = Object.freeze([
  'sampl', 'asa-p-values', 'apa-statistics', 'aha-statistics', 'barg', 'champ', 'jars-advanced-quantitative',
  'statistics-urology', 'statistics-urology-design', 'statistics-urology-estimates', 'statistics-urology-inference',
  'statistics-urology-interpretation', 'statistics-urology-multivariable',
]);

const ID = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const ROLES = ['primary', 'secondary'];
const AXES = ['reporting_overlay', 'discipline_overlay', 'primary_design', 'reproducibility_overlay'];
const FIELDS = ['title', 'abstract', 'keywords', 'study_type', 'journal', 'full_text'];
const GROUP_LISTS = ['RequiredAny', 'RequiredAll', 'Negative', 'StrongPositive', 'StrongNegative', 'GateAll'];
const MAX_PATTERNS = 40;

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isText = (value) => typeof value === 'string' && value.trim() !== '';
const isTexts = (value) => Array.isArray(value) && value.every((v) => typeof v === 'string');
const list = (value) => (Array.isArray(value) ? value : []);

// Each check adds a problem when the value is present but wrong (or, when required, absent).
function expect(problems, where, value, test, what, { required = false } = {}) {
  if (value === undefined ? required : !test(value)) problems.push(`${where} ${value === undefined ? 'missing' : `must be ${what}`}`);
}

function groupProblems(problems, where, group) {
  if (!isObject(group)) {
    problems.push(`${where} must be an object`);
    return;
  }
  const fields = typeof group.Field === 'string' ? group.Field.split('|').map((f) => f.trim()) : null;
  if (!fields || (group.Field !== '' && fields.some((f) => !FIELDS.includes(f)))) {
    problems.push(`${where}.Field must be field names joined by "|"`);
  }
  const patterns = group.Patterns;
  if (!isTexts(patterns) || patterns.length === 0 || patterns.length > MAX_PATTERNS || patterns.some((p) => p === '')) {
    problems.push(`${where}.Patterns must hold 1 to ${MAX_PATTERNS} patterns`);
  }
}

function matchingProblems(problems, matching) {
  if (!isObject(matching)) {
    problems.push('Matching must be an object');
    return;
  }
  expect(problems, 'Matching.Version', matching.Version, isText, 'text');
  expect(problems, 'Matching.Enabled', matching.Enabled, (v) => typeof v === 'boolean', 'true or false');
  expect(problems, 'Matching.Role', matching.Role, (v) => typeof v === 'string' && ROLES.includes(v.toLowerCase()), '"primary" or "secondary"');
  for (const key of ['Domains', 'Aliases', 'Overlaps', 'EvidenceExamplesPositive', 'EvidenceExamplesNegative']) {
    expect(problems, `Matching.${key}`, matching[key], isTexts, 'a list of texts');
  }
  for (const key of ['Explain', 'NotFor']) expect(problems, `Matching.${key}`, matching[key], (v) => typeof v === 'string', 'text');
  expect(problems, 'Matching.Axis', matching.Axis, (v) => AXES.includes(v), `one of ${AXES.join(', ')}`);
  for (const key of GROUP_LISTS) {
    const groups = matching[key];
    if (groups === undefined) continue;
    if (!Array.isArray(groups)) problems.push(`Matching.${key} must be a list of groups`);
    else groups.forEach((g, i) => groupProblems(problems, `Matching.${key}[${i}]`, g));
  }
}

const ITEM_TEXTS = ['item_name', 'item_question_background', 'item_extraction_instruction'];
const ITEM_SOURCE_TEXTS = ['item_source_quote', 'item_expected_location'];

function itemProblems(problems, where, item, sectionName, ids) {
  if (!isObject(item)) {
    problems.push(`${where} must be an object`);
    return;
  }
  if (!isText(item.item_id)) problems.push(`${where}.item_id must be text`);
  else if (ids.has(item.item_id)) problems.push(`${where}.item_id "${item.item_id}" is used twice`);
  else ids.add(item.item_id);
  expect(problems, `${where}.item_question`, item.item_question, isText, 'text', { required: true });
  for (const key of ITEM_TEXTS) expect(problems, `${where}.${key}`, item[key], (v) => typeof v === 'string', 'text', { required: true });
  expect(problems, `${where}.item_optional`, item.item_optional, (v) => typeof v === 'boolean', 'true or false', { required: true });
  expect(problems, `${where}.section`, item.section, (v) => v === sectionName, `its section's name "${sectionName}"`);
  for (const key of ITEM_SOURCE_TEXTS) expect(problems, `${where}.${key}`, item[key], (v) => typeof v === 'string', 'text');
  expect(problems, `${where}.item_source_verified`, item.item_source_verified, (v) => typeof v === 'boolean', 'true or false');
}

function checklistProblems(problems, checklist) {
  if (!Array.isArray(checklist) || checklist.length === 0) {
    problems.push('Checklist must be a list of sections');
    return;
  }
  const ids = new Set();
  checklist.forEach((s, i) => {
    const where = `Checklist[${i}]`;
    if (!isObject(s) || !isText(s.section) || !Array.isArray(s.items)) {
      problems.push(`${where} must be {section, items}`);
      return;
    }
    s.items.forEach((item, j) => itemProblems(problems, `${where}.items[${j}]`, item, s.section, ids));
  });
}

const isReference = (v) => isObject(v) && typeof v.description === 'string' && typeof v.url === 'string';

// The problems of one record, each a message; none for a record in the catalogue's format.
export function checkRecord(record) {
  if (!isObject(record)) return ['a record must be an object'];
  const problems = [];
  expect(problems, 'id', record.id, (v) => typeof v === 'string' && ID.test(v), 'lower case words joined by hyphens', { required: true });
  expect(problems, 'Name', record.Name, isText, 'text', { required: true });
  for (const key of ['LongName', 'Description']) expect(problems, key, record[key], (v) => typeof v === 'string', 'text');
  for (const key of ['ManuscriptType', 'StudyType', 'Keywords']) expect(problems, key, record[key], isTexts, 'a list of texts');
  expect(problems, 'Scope', record.Scope, isObject, 'an object');
  if (record.Matching !== undefined) matchingProblems(problems, record.Matching);
  if (record.references !== undefined) {
    if (!isObject(record.references)) problems.push('references must be an object');
    else {
      for (const key of ['primary', 'secondary', 'manuscript_preparation']) {
        expect(problems, `references.${key}`, record.references[key], isReference, '{description, url}');
      }
    }
  }
  checklistProblems(problems, record.Checklist);
  return problems;
}

const compiles = (pattern) => {
  try {
    new RegExp(pattern, 'i');
    return true;
  } catch {
    return false;
  }
};

// The patterns of a record that do not compile; the matcher treats each as never matching.
export function badPatterns(record) {
  return GROUP_LISTS.flatMap((key) => list(record?.Matching?.[key]))
    .flatMap((g) => list(g?.Patterns)).filter((p) => typeof p !== 'string' || !compiles(p));
}

function deepFreeze(value) {
  if (value && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const v of Object.values(value)) deepFreeze(v);
  }
  return value;
}

// The records in the catalogue's format, frozen, in catalogue order; the first of a repeated id wins.
export function validCatalogue(records) {
  const seen = new Set();
  const kept = list(records).filter((record) => {
    const problems = checkRecord(record);
    if (problems.length === 0 && seen.has(record.id)) problems.push(`the id "${record.id}" is used twice`);
    if (problems.length > 0) {
      console.error(`guideline "${record?.id}" left out: ${problems.join('; ')}`);
      return false;
    }
    seen.add(record.id);
    const bad = badPatterns(record);
    if (bad.length > 0) console.warn(`guideline "${record.id}": patterns that never match, as they do not compile: ${bad.join(', ')}`);
    return true;
  });
  return deepFreeze(kept);
}

let loading = null;

// The catalogue, loaded on the first call; a load that fails is tried again on the next.
export function loadCatalogue() {
  loading ??= import('./guidelines-matched.js').then((module) => validCatalogue(module.default), (error) => {
    loading = null;
    throw error;
  });
  return loading;
}

// The records of one container, in catalogue order: the statistics set, or every other record.
export function containerRecords(records, { statistics }) {
  return list(records).filter((r) => STATISTICS_SET.includes(r.id) === statistics);
}

export const itemCount = (record) => list(record?.Checklist).reduce((n, s) => n + list(s?.items).length, 0);
