// The four reports of one manuscript as plain documents: the Article overview, the Guidelines, the
// AI review and the Comments report. Each builder takes the results as they are stored and
// answers {id, label, tab?, purpose, sections}; the Reports window draws them.
import EASE from './ease-data.js';
import { loadCatalogue } from './guideline-catalogue.js';
import { displayEntries } from './tile-display.js';
import { groupNumber, isOwnLimit, limitOf, plural } from './limits.js';
import { platformText } from './platform.js';
import { checkOf, matchedRecord, referenceOutcome } from './reference-checks.js';
import { buildPatterns } from './reference-patterns.js';
import { AFFILIATION_STATES, affiliationState } from './tile-people.js';

const list = (v) => (Array.isArray(v) ? v : []);
const text = (v) => (typeof v === 'string' ? v.trim() : '');
const isCount = (v) => typeof v === 'number' && Number.isFinite(v);
const capital = (s) => s.charAt(0).toUpperCase() + s.slice(1);
const numbered = (n, one, many) => `${n} ${plural(n, one, many)}`;
const reportOf = (id, label, purpose, sections) => ({ id, label, purpose: platformText(purpose), sections });

// --- Article overview ------------------------------------------------------------------------

const OVERVIEW_PURPOSE = 'Use this report to check that the manuscript’s key elements are present and linked correctly. It brings together the counts, the authors and their affiliations, whether a researcher of each author’s name is in OpenAlex, ORCID or Semantic Scholar, the affiliations’ institutions in ROR, the reference list checked against Crossref and OpenAlex (including differences and retractions), and the tables and figures.';

const entriesOf = (crosscheck) => list(crosscheck?.authors?.affiliations).filter((e) => text(e) !== '');

// [tile key, label, count, limit key, unit]
function countRows(counts, crosscheck) {
  const people = crosscheck?.authors;
  const defined = (kind) => (Array.isArray(crosscheck?.[kind]?.defined) ? crosscheck[kind].defined.length : null);
  const refs = crosscheck?.references?.references;
  return [
    ['authors', 'Authors', isCount(counts?.authors) ? counts.authors : null, null, ''],
    ['affiliations', 'Affiliations', people?.available ? entriesOf(crosscheck).length : null, null, ''],
    ['abstract', 'Abstract', counts?.abstractWords, 'abstract', ' words'],
    ['body', 'Article', counts?.bodyWords, 'body', ' words'],
    ['references', 'References', isCount(counts?.references) ? counts.references : (Array.isArray(refs) ? refs.length : null), 'references', ''],
    ['keywords', 'Keywords', Array.isArray(counts?.keywords) ? counts.keywords.length : null, 'keywords', ''],
    ['tables', 'Tables', isCount(counts?.tables) ? counts.tables : defined('tables'), 'tables', ''],
    ['figures', 'Figures', isCount(counts?.figures) ? counts.figures : defined('figures'), 'figures', ''],
  ];
}

// One stats row: its count against its limit, unless the counts doubt the tile.
export function statsRow([key, label, count, limitKey, unit], tiles) {
  if (!isCount(count)) return { label, value: null, count: null, limit: null, status: 'na', note: 'Could not be read.' };
  const row = { label, value: groupNumber(count), count, limit: null };
  const state = tiles?.[key];
  if (state?.state === 'needs_review') return { ...row, status: 'check', note: text(state.note) || 'Check this count against the manuscript.' };
  if (state?.state === 'unavailable') return { ...row, status: 'check', note: text(state.note) || 'Could not be read.' };
  const limit = limitKey ? limitOf(limitKey) : null;
  if (limit === null) return { ...row, status: 'none', note: 'No usual limit.' };
  const whose = isOwnLimit(limitKey) ? 'your' : 'the usual';
  const limitText = `${whose} limit of ${groupNumber(limit)}${unit}`;
  if (count > limit) return { ...row, limit, status: 'over', note: `${groupNumber(count - limit)} over ${limitText}` };
  return { ...row, limit, status: 'ok', note: `Within ${limitText}` };
}

export function statsLead(rows) {
  const over = rows.filter((r) => r.status === 'over').length;
  const check = rows.filter((r) => r.status === 'check').length;
  const parts = [];
  if (over > 0) parts.push(`${numbered(over, 'count', 'counts')} over ${over === 1 ? 'its' : 'their'} usual limit`);
  if (check > 0) parts.push(`${numbered(check, 'count', 'counts')} to check against the manuscript`);
  return parts.length === 0 ? 'Every count is within its usual limit.' : `${capital(parts.join(', and '))}.`;
}

function overviewSection(counts, crosscheck) {
  const stats = countRows(counts, crosscheck).map((row) => statsRow(row, counts?.tiles));
  return {
    title: 'Manuscript overview',
    nav: { label: 'Overview', level: 1 },
    lead: statsLead(stats),
    stats,
    paragraphs: [platformText('The counts come from this Mac’s reading of the PDF. “Not available” means the item could not be read; it is not a count of zero.')],
    footnote: 'Article words exclude the title page, abstract, references, tables, figures and captions. The limits are the app’s defaults.',
  };
}

function checksSection(groups) {
  const found = list(groups).filter((g) => list(g?.items).length > 0);
  return {
    title: 'Checks to review',
    nav: { label: 'Checks to review', level: 2 },
    paragraphs: [found.length > 0 ? 'The findings counted in “things to review” at the top of Counts.'
      : 'No findings in the overview checks. This does not show that every check was possible for this manuscript.'],
    groups: found.map((g) => ({ label: g.title, findings: g.items.map((t) => ({ text: String(t) })) })),
  };
}

function authorsSection(crosscheck) {
  const usage = crosscheck?.authors;
  const authors = list(usage?.authors).filter((a) => text(a?.name) !== '');
  const section = { title: 'Authors and affiliations', nav: { label: 'Authors', level: 1 } };
  if (!usage?.available || authors.length === 0) return { ...section, paragraphs: ['The authors could not be read from the title page.'] };
  return {
    ...section,
    paragraphs: [usage.verified ? 'Each author with the affiliations linked to them on the title page.'
      : 'Each author with the affiliations linked to them. The two readings of the title page did not fully agree, so check this mapping against the manuscript.'],
    table: {
      columns: ['Author', 'Affiliations'],
      rows: authors.map((a) => {
        const own = list(a.affiliations).map(text).filter(Boolean);
        return [`${text(a.name)}${a.corresp ? ' (corresponding)' : ''}`, own.length > 0 ? own.join('; ') : 'None linked'];
      }),
    },
  };
}

const REGISTRY_NAMES = { openalex: 'OpenAlex', orcid: 'ORCID', semanticscholar: 'Semantic Scholar' };
const registryOf = (answer) => REGISTRY_NAMES[answer?.registry] ?? (text(answer?.registry) || 'OpenAlex');
const bareOrcid = (v) => text(v).replace(/^https?:\/\/orcid\.org\//i, '');
const PRINTED_WORDS = {
  confirmed: () => 'printed; registered to this author',
  other: (name) => `printed; registered to ${name || 'someone else'}`,
  unregistered: () => 'printed; not registered',
  invalid: () => 'printed; not a valid iD',
  private: () => 'printed; registered, name private',
  error: () => 'printed; not checked',
};

function orcidCell(answer, printedId) {
  const printed = answer?.printed;
  if (!printedId) return bareOrcid(answer?.orcid);
  const words = PRINTED_WORDS[printed?.status]?.(text(printed?.name)) ?? 'printed';
  return `${printedId} (${words})`;
}

// A name the registries did not find: only what the manuscript printed is worth a word.
function notFoundOrcid(answer, printedId) {
  if (!printedId) return '';
  const status = text(answer?.printed?.status);
  if (status === 'other') return `${printedId} (printed; registered to ${text(answer.printed.name) || 'someone else'})`;
  return status ? `${printedId} (printed; ${status})` : `${printedId} (printed)`;
}

export function authorRow(name, answer, printedOrcid) {
  const printedId = bareOrcid(answer?.printed?.orcid) || bareOrcid(printedOrcid);
  if (answer?.error) return [name, 'Not checked: a database did not answer', '', '', ''];
  if (!answer || answer.none) return [name, 'Not found', '', notFoundOrcid(answer, printedId), ''];
  if (answer.ambiguous) return [name, 'Several matches', registryOf(answer), orcidCell(answer, printedId), ''];
  let found = 'Possible match (by name only)';
  if (answer.match === 'orcid') found = 'Verified by ORCID';
  else if (answer.match === 'institution') found = `Verified at ${text(answer.institution)}`;
  return [name, found, registryOf(answer), orcidCell(answer, printedId), isCount(answer.works) ? String(answer.works) : ''];
}

function databasesSection(record) {
  const section = { title: 'Authors looked up in research databases', nav: { label: 'Research databases', level: 2 } };
  if (!record) return { ...section, paragraphs: ['Not checked yet. The look-up runs when the Authors tile is included in Customize.'] };
  return {
    ...section,
    paragraphs: ['Whether a real researcher has each author’s name. An ORCID iD the manuscript prints is checked first; each name is then searched for in OpenAlex, and in the ORCID registry and Semantic Scholar when OpenAlex does not find the author at their institution. When several researchers have the name, the institution the manuscript lists picks out the right one. Verified means a researcher of the name was found at that institution, or under the printed ORCID iD; a possible match was found by name only and may be someone else. Being found does not establish an author’s credibility, and not being found is common for someone who has not published yet.'],
    table: {
      columns: ['Author', 'Found', 'In', 'ORCID iD', 'Works'],
      rows: list(record.names).map((name, i) => authorRow(String(name), list(record.results)[i] ?? null, list(record.orcids)[i])),
    },
  };
}

const names = (items) => list(items).map((n) => text(typeof n === 'string' ? n : n?.name)).filter(Boolean);

export function affiliationRow(entry, result) {
  if (!result || result.status === 'error') return [entry, 'Could not be reached', '', ''];
  if (result.status === 'matched') {
    const registered = names(result.names);
    return [entry, `${text(result.name)}${text(result.id) ? ` (${text(result.id)})` : ''}`, names(result.location).join('; '),
      result.namePresent ? 'A registered name is printed' : `Printed differently: compare with ${registered.length > 0 ? registered.join('; ') : text(result.name)}`];
  }
  const suggested = names(result.suggestions);
  return [entry, 'No confident match', '', suggested.length > 0
    ? `Suggested by ROR (not certain): ${suggested.join('; ')}. Compare with the institution’s preferred name.`
    : 'Compare with the institution’s preferred name.'];
}

function affiliationSection(record) {
  const section = { title: 'Affiliation checks', nav: { label: 'Affiliation checks', level: 2 } };
  if (!record) return { ...section, paragraphs: ['Not checked yet. The look-up runs when the Affiliations tile is included in Customize.'] };
  const results = list(record.results);
  const unmatched = results.some((r) => affiliationState(r) === 'unmatched');
  return {
    ...section,
    paragraphs: ['Each affiliation, as printed, matched in the Research Organization Registry (ROR). Only ROR’s confident match is given. A registered name printed differently is worth comparing, but is not necessarily an error.',
      unmatched ? AFFILIATION_STATES.unmatched.note : ''],
    table: { columns: ['Affiliation', 'ROR institution', 'Place', 'Name check'], rows: list(record.texts).map((t, i) => affiliationRow(String(t), results[i] ?? null)) },
  };
}

const bracketed = (numbers) => numbers.map((n) => `[${n}]`).join(', ');

function referenceTable(refs, checks) {
  const uncited = list(refs.uncited);
  const rows = [
    ['References in the list', String(refs.references.length)],
    ['Not cited in the text', uncited.length > 0 ? `${uncited.length} (${bracketed(uncited)})` : '0'],
    ['Citations missing from the list', String(Number(refs.citationsWithoutMatch) || 0)],
    ['Looked up in Crossref and OpenAlex', checks.length > 0 ? `${checks.length} of ${refs.references.length}` : 'Not checked yet'],
  ];
  if (checks.length === 0) return rows;
  const tally = { verified: 0, details: 0, notfound: 0, retracted: 0, unavailable: 0 };
  for (const check of checks) tally[referenceOutcome(check)] += 1;
  return [...rows,
    ['Found in a registry', String(tally.verified + tally.details + tally.retracted)],
    ['Details differ from the registry record', String(tally.details)],
    ['Not found in either registry', String(tally.notfound)],
    ['Retractions reported', String(tally.retracted)],
    ['Registries could not be reached', String(tally.unavailable)]];
}

function patternSections(refs, record, authorNames) {
  const p = buildPatterns(refs, record, authorNames);
  const n = p.coverage.total;
  return [{
    title: 'Frequently cited authors',
    nav: { label: 'Cited authors', level: 2 },
    paragraphs: ['Authors who appear in more than one reference, and any manuscript author who appears at all. Counts are of reference-list entries, not of mentions in the text. A shared name suggests a self-citation; it may belong to a different person.'],
    table: { columns: ['Author', 'References', 'Note'], rows: p.authors.map((b) => [b.label, String(b.count), b.manuscriptAuthorIndex !== null ? 'Possible self-citation' : '']) },
    footnote: `Author lists from the registry records of ${p.coverage.authors} of ${n} references.`,
  }, {
    title: 'Publication years',
    nav: { label: 'Publication years', level: 2 },
    paragraphs: ['Reviewers often look for recent research alongside foundational work.'],
    table: { columns: ['Year', 'References'], rows: p.years.map((b) => [b.label, String(b.count)]) },
    footnote: `Years from the registry records of ${p.coverage.years} of ${n} references. Online and print dates can differ.`,
  }, {
    title: 'Frequently cited journals and sources',
    nav: { label: 'Journals & sources', level: 2 },
    table: { columns: ['Journal or source', 'References'], rows: p.sources.map((b) => [b.label, String(b.count)]) },
    footnote: `Sources from the registry records of ${p.coverage.sources} of ${n} references; those cited more than once are listed.`,
  }];
}

// "Authors. Title. Detail": a piece that already ends a sentence takes no second full stop.
function referenceText(ref, check) {
  const pieces = [text(ref.authors), text(ref.title) || text(matchedRecord(check)?.title), text(ref.detail)].filter(Boolean);
  return pieces.reduce((out, piece, i) => (i === 0 ? piece : `${out}${/[.!?]$/.test(out) ? ' ' : '. '}${piece}`), '');
}

const FIELD_NAMES = { title: 'Title', authors: 'Authors', year: 'Year', journal: 'Journal' };
const OUTCOME_WORDS = {
  retracted: 'Retraction reported.', notfound: 'Not found in Crossref or OpenAlex.', unavailable: 'The registries could not be reached.',
};

const citedTimes = (ref) => (list(ref.mentions).length > 0 ? ref.mentions.length : Number(ref.cited) || 0);

function referenceFindings(ref, check, anyChecks) {
  const cited = citedTimes(ref);
  const out = [cited > 0 ? `Cited ${cited}×.` : 'Not cited in the text.'];
  if (check) out.push(OUTCOME_WORDS[referenceOutcome(check)] ?? 'Found in a registry.');
  else if (anyChecks) out.push('Not looked up.');
  for (const f of list(check?.fields)) {
    const value = text(String(f?.registry ?? ''));
    out.push(`${FIELD_NAMES[f?.field] ?? capital(String(f?.field ?? ''))} ${f?.status === 'mismatch' ? 'differs' : 'differs slightly'}${value ? ` (registry: ${value})` : ''}.`);
  }
  return out.join(' ');
}

function referenceSections(crosscheck, record, authorNames) {
  const refs = crosscheck?.references;
  const section = { title: 'Reference checks', nav: { label: 'References', level: 1 } };
  if (!refs?.available || !Array.isArray(refs.references)) return [{ ...section, paragraphs: ['The reference list could not be read.'] }];
  const entries = refs.references;
  const checks = entries.map((ref) => checkOf(record, ref));
  const stored = checks.filter(Boolean);
  const out = [{
    ...section,
    paragraphs: ['Every in-text citation matched to the reference list, and each reference looked up in Crossref and OpenAlex. A reference missing from both registries is not necessarily invalid: registry coverage is incomplete, especially for books, reports and older work.'],
    table: { columns: ['Check', 'Result'], rows: referenceTable(refs, stored) },
  }];
  if (stored.length > 0) out.push(...patternSections(entries, record, authorNames));
  if (entries.length > 0) {
    out.push({
      title: 'Reference list',
      nav: { label: 'Reference list', level: 2 },
      paragraphs: ['Each entry with the findings for it, in the order of the reference list.'],
      table: {
        columns: ['Reference', 'Findings'],
        rows: entries.map((ref, i) => [`${ref.number}. ${referenceText(ref, checks[i])}`, referenceFindings(ref, checks[i], stored.length > 0)]),
      },
    });
  }
  return out;
}

function pagesText(mentions) {
  const pages = [...new Set(list(mentions).map((m) => Number(m?.page)).filter((p) => p > 0))].sort((a, b) => a - b);
  if (pages.length === 0) return '';
  return ` (${pages.length === 1 ? 'p.' : 'pp.'} ${pages.join(', ')})`;
}

function displaySection(crosscheck, article) {
  const rows = ['figures', 'tables'].flatMap((key) => displayEntries(crosscheck, key, article).map((e) => {
    let caption = text(e.caption);
    if (!caption) caption = e.captioned ? 'Caption not read' : 'No caption found';
    return [`${e.label} ${e.n}`, caption, e.referenced ? `Mentioned${pagesText(e.mentions)}` : 'Not mentioned in the text'];
  }));
  return {
    title: 'Tables and figures',
    nav: { label: 'Tables & figures', level: 1 },
    paragraphs: [rows.length > 0 ? 'Each table and figure, its caption, and where the text mentions it.' : 'No tables or figures were found.'],
    ...(rows.length > 0 ? { table: { columns: ['Item', 'Caption', 'In the text'], rows } } : {}),
  };
}

// counts: as the results panel shows them; groups: its issue groups; authorRecord: the valid
// author look-up; affiliationRecord: the ROR check, only while that look-up is active;
// referenceRecord: the stored reference checks.
export function articleOverviewReport({
  counts = null, crosscheck = null, article = null, groups = [], authorRecord = null, affiliationRecord = null, referenceRecord = null,
} = {}) {
  const authorNames = list(crosscheck?.authors?.authors).map((a) => text(a?.name)).filter(Boolean);
  return reportOf('article-overview', 'Article overview report', OVERVIEW_PURPOSE, [
    overviewSection(counts, crosscheck),
    checksSection(groups),
    authorsSection(crosscheck),
    databasesSection(authorRecord),
    affiliationSection(affiliationRecord),
    ...referenceSections(crosscheck, referenceRecord, authorNames),
    displaySection(crosscheck, article),
  ]);
}

// --- Guidelines ------------------------------------------------------------------------------

const GUIDELINES_PURPOSE = 'The available reporting-guideline findings in one document: each checklist item, whether the manuscript meets it, the AI model’s note and the manuscript’s own words as evidence, to show what the authors may need to clarify or add.';
const STATUS_LABELS = { yes: 'Met', no: 'Not met', unclear: 'Unclear', na: 'Not applicable' };
const guidesOf = (result) => list(result?.guides).filter((g) => g && typeof g === 'object');
const unjudged = (guide) => list(guide.sections).filter((s) => !Array.isArray(s?.items));

export function laneCoverage(lane) {
  if (!lane?.enabled) return 'Switched off in Customize.';
  if (!lane.result) return 'Not run yet. Run it from the Checks tab.';
  const guides = guidesOf(lane.result);
  if (guides.length === 0) return 'No guideline applied to this manuscript.';
  if (guides.some((g) => unjudged(g).length > 0)) return 'Partly complete; only the findings available are included.';
  return `Complete: ${numbered(guides.length, 'guideline', 'guidelines')}.`;
}

function guideSection(lane, guide, wording) {
  const missing = unjudged(guide).map((s) => text(s?.section)).filter(Boolean);
  const items = list(guide.sections).flatMap((s) => list(s?.items).map((item) => ({
    id: String(item?.item_id ?? ''),
    label: text(item?.name) || text(item?.question),
    section: text(s.section),
    requirement: text(item?.question),
    status: String(item?.status ?? ''),
    statusLabel: STATUS_LABELS[item?.status] ?? 'Not judged',
    note: text(item?.comment),
    evidence: { quote: text(item?.evidence), where: text(item?.where) },
    source: wording(guide.id, item?.item_id) ?? '',
  })));
  return {
    title: `${lane.label} · ${text(guide.name)}`,
    nav: { label: text(guide.name), level: 2, group: lane.label },
    paragraphs: [text(guide.matchReason) ? `Why it applies: ${text(guide.matchReason)}` : '', missing.length > 0 ? `Not judged yet: ${missing.join(', ')}.` : ''],
    guideItems: items,
    ...(text(guide.url) ? { footnote: `Guideline: ${text(guide.url)}` } : {}),
  };
}

// lanes: [{id, label, enabled, result}]; wording (guideline id, item id): the guideline's own words.
export function guidelinesReport({ lanes = [], wording = () => '' } = {}) {
  const sections = [{
    title: 'Coverage of this report',
    nav: { label: 'Report coverage', level: 1 },
    paragraphs: ['The checks draw on published, community-developed guidance: the EASE essential checklist for general reporting, the reporting guidelines matched to this study, and statistical reporting guidelines. A check that has not run is not a failed item. The findings support, and do not replace, the reviewer’s and editor’s judgement.'],
    table: { columns: ['Checks', 'Coverage'], rows: list(lanes).map((lane) => [lane.label, laneCoverage(lane)]) },
  }];
  for (const lane of list(lanes)) {
    const guides = lane.enabled ? guidesOf(lane.result) : [];
    if (guides.length === 0) sections.push({ title: lane.label, paragraphs: [laneCoverage(lane)] });
    else sections.push(...guides.map((guide) => guideSection(lane, guide, wording)));
  }
  return reportOf('guidelines', 'Guidelines report', GUIDELINES_PURPOSE, sections);
}

// Guideline id + NUL + item id → the guideline's verified wording, from every checklist given.
export function wordingMap(records) {
  const map = new Map();
  for (const record of list(records)) {
    for (const section of list(record?.Checklist)) {
      for (const item of list(section?.items)) {
        const quote = text(item?.item_source_quote);
        if (quote && String(item?.item_source_verified).toLowerCase() === 'true') map.set(`${record.id}\0${item.item_id}`, quote);
      }
    }
  }
  return map;
}

let wording = null;

// The wording map of the EASE checklists and the catalogue, loaded once; a failed load answers
// null and is tried again on the next call.
export function guidelineWording() {
  wording ??= loadCatalogue().then((records) => wordingMap([...EASE, ...records]), () => {
    wording = null;
    return null;
  });
  return wording;
}

// --- AI review -------------------------------------------------------------------------------

const REVIEW_PURPOSE = 'A reviewer’s reading of this manuscript, written by the AI model on this Mac to help you prepare: a second pair of eyes, not a replacement for review by a human expert. Each point rests on the quoted passage.';
const REVIEW_PARTS = [['strengths', 'Strengths of the manuscript'], ['major', 'Major comments'], ['minor', 'Minor comments']];

const britishDate = (at) => {
  const date = new Date(at);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString('en-GB', { day: 'numeric', month: 'long', year: 'numeric' });
};

function reviewPoint(point, i) {
  const related = list(point?.related).map((r) => `${text(r?.title)}${r?.year ? ` (${r.year})` : ''}`).filter((t) => t !== '');
  return {
    label: `${i + 1}. ${text(point?.title)}`,
    note: `${text(point?.why)}${related.length > 0 ? ` Compared with: ${related.join('; ')}.` : ''}`.trim(),
    respond: text(point?.respond),
    evidence: { quote: text(point?.quote), where: text(point?.where) },
  };
}

// stored: {at, review} as the AI review keeps it, or none.
export function aiReviewReport({ enabled = true, stored = null } = {}) {
  const one = (paragraph) => [{ title: 'AI review', paragraphs: [platformText(paragraph)] }];
  const review = stored?.review;
  let sections;
  if (!enabled) sections = one('The AI review is switched off in Customize.');
  else if (!review || typeof review !== 'object') sections = one('Not written yet. Write the review in the AI review place (⌘4); it appears here when it is done.');
  else {
    const date = britishDate(stored.at);
    sections = [{
      title: 'Overall assessment',
      paragraphs: [text(review.overall) || 'The model wrote no overall assessment.'],
      ...(date ? { footnote: platformText(`Written ${date} by the AI model on this Mac.`) } : {}),
    }, ...REVIEW_PARTS.map(([key, title]) => {
      const points = list(review[key]);
      return points.length > 0 ? { title, guideItems: points.map(reviewPoint) } : { title, paragraphs: ['None.'] };
    })];
    const related = list(review.related);
    if (related.length > 0) {
      sections.push({
        title: 'Published work in view',
        nav: { label: 'Published work', level: 1 },
        paragraphs: ['The review was written with these publications in view, found in OpenAlex, Semantic Scholar and PubMed by a few search phrases made from the title and abstract, for what the manuscript adds. They are not part of the manuscript; its own words remain the only evidence.'],
        table: { columns: ['Publication', 'Venue', 'Year', 'Link'], rows: related.map((r) => [text(r?.title), text(r?.venue), r?.year ? String(r.year) : '', text(r?.url)]) },
      });
    }
  }
  return reportOf('ai-review', 'AI review report', REVIEW_PURPOSE, sections);
}

// --- Comments --------------------------------------------------------------------------------

const COMMENTS_PURPOSE = 'Your own review of this manuscript: your notes, the passages you bookmarked with your reactions and comments, and your answers to your review questions.';

// comments: {notepad, bookmarks, forms} of the reader's material, or none.
export function commentsReport({ commentsOn = true, questionsOn = true, comments = null, reactionLabel = (k) => k } = {}) {
  const one = (paragraph) => [{ title: 'Your comments', paragraphs: [paragraph] }];
  const notepad = text(comments?.notepad);
  const bookmarks = list(comments?.bookmarks);
  const forms = list(comments?.forms).filter((f) => list(f?.items).length > 0);
  let sections;
  if (!commentsOn && !questionsOn) sections = one('Comment and Questions are switched off in Customize.');
  else if (notepad === '' && bookmarks.length === 0 && forms.length === 0) {
    sections = one('Nothing written yet. Your notes and bookmarked passages (Comment) and your answers to your review questions (Questions) appear here.');
  } else {
    sections = [];
    if (notepad !== '') sections.push({ title: 'Notes', text: notepad });
    if (bookmarks.length > 0) {
      sections.push({
        title: 'Bookmarked passages',
        nav: { label: 'Bookmarks', level: 1 },
        passages: bookmarks.map((b) => ({
          quote: text(b?.quote),
          meta: [text(reactionLabel(b?.reaction) ?? ''), text(b?.tag)].filter(Boolean).join(' · '),
          page: Number.isFinite(b?.page) ? `p. ${b.page}` : '',
          comment: text(b?.comment),
        })),
      });
    }
    for (const form of forms) {
      sections.push({
        title: `My review questions · ${text(form.name)}`,
        nav: { label: text(form.name), level: 2, group: 'My review questions' },
        answers: form.items.map((i) => ({ section: text(i?.section), question: text(i?.question), answer: text(i?.answer) })),
      });
    }
  }
  return reportOf('comments', 'Comments report', COMMENTS_PURPOSE, sections);
}
