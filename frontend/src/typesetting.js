// Formatting applied: what the formatted article did to the manuscript and what is left for the
// author, with six production rules for figures and tables and the publishers' guidelines they
// rest on.
import { articleWordsPlaced } from './article-view.js';
import { openSheet } from './guide-detail.js';
import { html } from './html.js';
import { groupNumber } from './limits.js';
import { OUTSIDE_LINKS } from './outside-links.js';
import { elementOf } from './results-blocks.js';

export const CAPTION_LIMIT = 25;


export const SOURCES = {
  aiaa: {
    name: 'AIAA, Guidelines for Journal Figures and Tables',
    short: 'the AIAA guidelines for journal figures and tables',
    about: 'The American Institute of Aeronautics and Astronautics’ instructions to authors for figures and tables: where a caption goes, how long it runs, and how an item supplied at the end of a manuscript is placed when the article is typeset.',
  },
  icmje: {
    name: 'ICMJE Recommendations, Preparing for Submission',
    short: 'the ICMJE recommendations',
    about: 'The International Committee of Medical Journal Editors’ recommendations for preparing a manuscript, including the numbering of figures and tables in the order they are first cited.',
  },
  cmos: {
    name: 'The Chicago Manual of Style',
    short: 'The Chicago Manual of Style',
    about: 'The standard American style manual. It settles table captions above the table, and treats figure-caption position as a design decision rather than a rule — which is why the figure rule here rests on publisher practice instead.',
  },
};

export const RULES = [
  {
    id: 'caption-table', kind: 'applied', name: 'Table captions sit above the table',
    why: 'A table is read from the top down, and its title carries what the columns mean.',
    source: 'aiaa', also: 'cmos', quote: 'All tables are numbered and include a caption (definitive title) at the top.',
  },
  {
    id: 'caption-figure', kind: 'applied', name: 'Figure captions sit below the artwork',
    why: 'A figure caption answers “what am I looking at?”, so it follows the artwork. Chicago treats this one as a design decision, so it rests on publisher practice rather than a style manual.',
    source: 'aiaa', quote: 'Each figure must have a caption that conveys the necessary description as succinctly as possible—no more than 20-25 words—centered beneath the figure.',
  },
  {
    id: 'placement', kind: 'applied', name: 'Items supplied at the end are placed at their first mention',
    why: 'Publishers accept either arrangement from the author and place the item near its first mention when the article is typeset.',
    source: 'aiaa', quote: 'You may position them within the text of your article close to where they are cited, or you may group all of your figures at the end of your manuscript. […] figures will be placed at the top or bottom of the page as close as possible to where they are first mentioned in the text.',
  },
  {
    id: 'plate-recovery', kind: 'applied', name: 'An item on a page of its own is recovered from that page',
    why: 'A data table is text, not a picture, so nothing image-shaped exists to detect — the page itself is the evidence. This one is how Vantorel reads the PDF, not a publisher rule.',
  },
  {
    id: 'numbering-order', kind: 'author', name: 'Figures and tables are numbered in the order they are first cited',
    why: 'A typesetter cannot renumber: every reference to the item in the prose would have to change too.',
    source: 'icmje', also: 'aiaa', quote: 'Number tables consecutively in the order of their first citation in the text […] Figures should be numbered consecutively according to the order in which they have been cited in the text.',
  },
  {
    id: 'caption-length', kind: 'author', name: `A caption runs to about ${CAPTION_LIMIT} words or fewer`,
    why: `Publishers ask for a caption of about ${CAPTION_LIMIT} words or fewer, so it fits with the artwork without crowding the page.`,
    source: 'aiaa', quote: 'Each figure must have a caption that conveys the necessary description as succinctly as possible—no more than 20-25 words.',
  },
];

const RULE_BY_ID = new Map(RULES.map((r) => [r.id, r]));
const ORDER_INVARIANTS = new Set(['figures.order', 'tables.order']);

const list = (value) => (Array.isArray(value) ? value : []);
const text = (value) => (typeof value === 'string' ? value.trim() : '');
const wordsOf = (value) => text(value).split(/\s+/).filter(Boolean).length;
// {n noun}: the number and the noun, its plural for any n but one.
const counted = (n, one, many = `${one}s`) => `${groupNumber(n)} ${n === 1 ? one : many}`;
const pick = (n, one, many) => (n === 1 ? one : many);
const lowerFirst = (value) => value.charAt(0).toLowerCase() + value.slice(1);

export function jumpOf(item) {
  const target = text(item?.caption) || text(item?.label);
  return target ? { text: target, page: Number(item?.page) || null } : null;
}

function displayFacts(article) {
  const items = list(article?.displayItems).filter((d) => d && typeof d === 'object');
  const tables = items.filter((d) => d.kind === 'table');
  return {
    items,
    tables,
    figures: items.filter((d) => d.kind !== 'table'),
    endOfDocument: items.filter((d) => d.placement === 'end-of-document'),
    inferred: items.filter((d) => d.artworkInferred),
    captioned: items.filter((d) => text(d.caption) !== ''),
    long: items.filter((d) => wordsOf(d.caption) > CAPTION_LIMIT),
  };
}

const ruleItem = (id, status, itemText, jump = null) => ({ ...RULE_BY_ID.get(id), text: itemText, status, jump });

function applied(id, matching, yesText, naText, jumpTo = null) {
  return matching.length > 0 ? ruleItem(id, 'yes', yesText(matching.length), jumpTo ? jumpOf(matching[0]) : null) : ruleItem(id, 'na', naText);
}

function numberingItems(facts, crosscheck) {
  const invariants = list(crosscheck?.invariants).filter((v) => ORDER_INVARIANTS.has(v?.id));
  if (invariants.length > 0) {
    return invariants.map((v) => ruleItem('numbering-order', 'no', text(v.message),
      jumpOf((v.id === 'figures.order' ? facts.figures : facts.tables)[0])));
  }
  return [facts.items.length > 0
    ? ruleItem('numbering-order', 'yes', 'Figures and tables are numbered in the order they are first cited')
    : ruleItem('numbering-order', 'na', 'Nothing to number')];
}

function lengthItems(facts) {
  if (facts.long.length > 0) {
    return facts.long.map((d) => ruleItem('caption-length', 'no', `${text(d.label) || 'A'} caption runs to ${wordsOf(d.caption)} words`, jumpOf(d)));
  }
  return [facts.captioned.length > 0
    ? ruleItem('caption-length', 'yes', `Every caption is within ${CAPTION_LIMIT} words`)
    : ruleItem('caption-length', 'na', 'No captions to measure')];
}

export function compute(ctx) {
  const facts = displayFacts(ctx?.article);
  const items = [
    applied('caption-table', facts.tables, (n) => `${counted(n, 'table caption')} set above the table`, 'No tables in this manuscript', true),
    applied('caption-figure', facts.figures, (n) => `${counted(n, 'figure caption')} set below the figure`, 'No figures in this manuscript'),
    applied('placement', facts.endOfDocument, (n) => `${counted(n, 'item')} supplied at the end, placed at first mention`, 'Every item was already placed in the text'),
    applied('plate-recovery', facts.inferred, (n) => `${counted(n, 'item')} recovered from a page of its own`, 'No item needed recovering from a page of its own'),
    ...numberingItems(facts, ctx?.crosscheck),
    ...lengthItems(facts),
  ];
  return {
    ctx,
    items,
    total: facts.items.length,
    applied: items.filter((i) => i.status === 'yes'),
    forAuthor: items.filter((i) => i.status === 'no'),
  };
}

// --- the record -------------------------------------------------------------------------------

const line = (lineText, { rule = null, jump = null, author = false } = {}) => ({
  text: lineText, ...(rule ? { rule } : {}), ...(jump ? { jump } : {}), author,
});

function furnitureLines(log) {
  const lines = [];
  if (log.furnitureLines > 0) lines.push(line(`${counted(log.furnitureLines, 'line')} of page furniture dropped: preprint stamps, licence lines, running heads, page and line numbers`));
  if (log.boilerplatePages > 0) lines.push(line(`${counted(log.boilerplatePages, 'submission-system page')} skipped whole`));
  return lines;
}

function reflowLines(log) {
  const lines = [];
  if (log.linesJoined > 0) lines.push(line(`${counted(log.linesJoined, 'line')} set as ${counted(Number(log.paragraphs) || 0, 'paragraph')}`));
  if (log.hyphensHealed > 0) lines.push(line(`${counted(log.hyphensHealed, 'word')} broken at a line end healed`));
  if (log.columnedPages > 0) lines.push(line(`${counted(log.columnedPages, 'page')} read column by column`));
  const kept = [log.captionLines > 0 ? counted(log.captionLines, 'caption line') : '', log.cellLines > 0 ? counted(log.cellLines, 'table row') : ''].filter(Boolean);
  if (kept.length > 0) lines.push(line(`${kept.join(' and ')} kept out of the prose`));
  return lines;
}

function frontMatterLines(ctx) {
  const lines = [];
  const usage = ctx?.crosscheck?.authors;
  const authors = list(usage?.authors);
  if (usage?.available && authors.length > 0) {
    const affiliations = list(usage.affiliations).length;
    lines.push(line(`${counted(authors.length, 'author')} listed under the title${
      affiliations > 0 ? ` with numbered marks against ${counted(affiliations, 'affiliation')}` : ''}${
      authors.some((a) => a?.corresp) ? ', the corresponding author marked' : ''}`));
  }
  const abstract = list(ctx?.article?.abstractParagraphs);
  if (abstract.length > 0) {
    lines.push(line(`Abstract set as its own block (${counted(abstract.reduce((n, p) => n + wordsOf(p), 0), 'word')})`));
  }
  const front = list(ctx?.article?.frontMatter);
  if (front.length > 0) {
    const heads = front.map((b) => text(b?.head)).filter(Boolean).join(', ');
    lines.push(line(`${counted(front.length, 'journal statement')} kept where the authors put ${pick(front.length, 'it', 'them')}: ${heads}`));
  }
  return lines;
}

function structureLines(ctx) {
  const heads = list(ctx?.article?.sections).filter((s) => text(s?.head) !== '').length;
  if (heads === 0) return [];
  const levels = new Set(list(ctx?.sections).map((s) => Number(s?.level)).filter((n) => n >= 1)).size;
  return [line(`${counted(heads, 'heading')} set${levels > 1 ? ` at ${levels} levels` : ''}`)];
}

function displayLines(result, log) {
  const facts = displayFacts(result.ctx?.article);
  const lines = [];
  const add = (n, phrase, opts) => {
    if (n > 0) lines.push(line(phrase(n), opts));
  };
  add(log?.itemsInContext, (n) => `${counted(n, 'item')} boxed with ${pick(n, 'its caption', 'their captions')} from the body pages`);
  add(log?.itemsFromAttachments, (n) => `${counted(n, 'figure')} given ${pick(n, 'its', 'their')} artwork from the files appended at the end of the submission`);
  add(log?.legendCaptions, (n) => `${counted(n, 'caption')} taken from the legend list after the references`);
  const recovered = facts.inferred.filter((d) => d.placement !== 'in-context');
  add(recovered.length, (n) => `${counted(n, 'item')} recovered from a page of ${pick(n, 'its', 'their')} own`, { rule: 'plate-recovery', jump: jumpOf(recovered[0]) });
  add(facts.endOfDocument.length, (n) => `${counted(n, 'item')} supplied at the end placed at ${pick(n, 'its', 'their')} first mention`, { rule: 'placement' });
  const unmentioned = facts.items.filter((d) => d.placement === 'unmentioned');
  add(unmentioned.length, (n) => `${counted(n, 'item')} the prose never mentions printed as ${pick(n, 'a plate', 'plates')} after the body`, { jump: jumpOf(unmentioned[0]) });
  add(facts.tables.length, (n) => `${counted(n, 'table caption')} set above the table`, { rule: 'caption-table' });
  add(facts.figures.length, (n) => `${counted(n, 'figure caption')} set below the figure`, { rule: 'caption-figure' });
  add(facts.items.filter((d) => Number(d.aspect) < 0.9).length, (n) => `${counted(n, 'portrait item')} held to a readable height and centred`);
  for (const item of result.items.filter((i) => i.kind === 'author' && i.status === 'yes')) {
    lines.push(line(`Looked at: ${lowerFirst(item.text)}`, { rule: item.id, jump: item.jump }));
  }
  return lines;
}

function referenceLines(ctx) {
  const n = list(ctx?.crosscheck?.references?.references).length;
  return n > 0 ? [line(`${counted(n, 'entry', 'entries')} set as a numbered list from the structured reading`)] : [];
}

function countLines(ctx) {
  const lines = [];
  const words = Number(ctx?.counts?.bodyWords) || 0;
  if (words > 0) {
    const placed = articleWordsPlaced(ctx?.article);
    lines.push(line(Math.abs(placed - words) <= Math.max(2, Math.round(words * 0.02))
      ? `All ${groupNumber(words)} article words placed`
      : `${groupNumber(placed)} of ${groupNumber(words)} article words placed — the rest is in the original PDF`));
  }
  const items = Number(ctx?.counts?.displayItems) || 0;
  if (items > 0) {
    const numbered = list(ctx?.article?.displayItems).filter((d) => Number(d?.number) > 0).length;
    lines.push(line(numbered === items ? `All ${counted(items, 'figure and table', 'figures and tables')} placed`
      : `${groupNumber(numbered)} of ${groupNumber(items)} figures and tables placed`));
  }
  return lines;
}

// The record's titled groups, each with its lines; a group without lines is left out.
export function recordGroups(result) {
  const ctx = result?.ctx;
  const log = ctx?.article?.typesetting;
  const hasLog = Boolean(log) && typeof log === 'object';
  return [
    ['Page furniture removed', hasLog ? furnitureLines(log) : []],
    ['Text reflowed', hasLog ? reflowLines(log) : []],
    ['Front matter set', frontMatterLines(ctx)],
    ['Structure set', structureLines(ctx)],
    ['Figures and tables', displayLines(result, hasLog ? log : null)],
    ['References', referenceLines(ctx)],
    ['Checked against the counts', countLines(ctx)],
    ['Left to the author', list(result?.forAuthor).map((i) => line(i.text, { rule: i.id, jump: i.jump, author: true }))],
  ].filter(([, lines]) => lines.length > 0).map(([title, lines]) => ({ title, lines }));
}

// --- the record view --------------------------------------------------------------------------

const shortName = (key) => SOURCES[key].name.split(',')[0];

const sourceLink = (key, label = SOURCES[key].name) => html`<a class="ts-source" href="${OUTSIDE_LINKS[key]}" target="_blank" rel="noopener noreferrer">${label}</a>`;

function joinedList(parts) {
  if (parts.length <= 1) return parts;
  return [...parts.slice(0, -1).flatMap((p, i) => (i === 0 ? [p] : [', ', p])), ' and ', parts.at(-1)];
}

// The sources the applied and the author's rules rest on, in the table's order.
export function citedSources(result) {
  const cited = new Set(list(result?.items).filter((i) => i.status === 'yes' || i.status === 'no').flatMap((i) => [i.source, i.also]));
  return Object.keys(SOURCES).filter((key) => cited.has(key));
}

function recordRow(entry, tools) {
  const rule = entry.rule ? RULE_BY_ID.get(entry.rule) : null;
  const row = elementOf(html`<div class="ts-row ${entry.author ? 'is-no' : 'is-yes'}"><span class="ts-mark" aria-hidden="true">${entry.author ? '!' : '✓'}</span>
<div class="ts-text"><p class="ts-line">${entry.text}</p>${rule ? html`<p class="ts-why">${rule.why}${rule.source ? html` ${sourceLink(rule.source)}${
  rule.also ? ` · also ${SOURCES[rule.also].name}` : ''}` : ''}</p>` : ''}</div>
${entry.jump && tools.locateQuote ? html`<button type="button" class="ts-jump btn-icon" data-tip="Show this in the manuscript" aria-label="Show this in the manuscript">↗</button>` : ''}</div>`);
  row.querySelector('.ts-jump')?.addEventListener('click', () => tools.locateQuote(entry.jump.text, entry.jump.page));
  return row;
}

export function buildRecord(body, result, tools = {}) {
  const sources = citedSources(result);
  if (sources.length > 0) {
    body.append(elementOf(html`<p class="ts-lead">The Formatted article was set from the original PDF in line with ${
      joinedList(sources.map((key) => sourceLink(key, SOURCES[key].short)))}.</p>`));
  }
  for (const group of recordGroups(result)) {
    const section = elementOf(html`<section class="ts-group"><h4 class="ts-head">${group.title}</h4></section>`);
    for (const entry of group.lines) section.append(recordRow(entry, tools));
    body.append(section);
  }
  const foot = elementOf(html`<div class="ts-foot"><button type="button" class="btn--quiet btn-sm ts-article">Open the formatted article →</button>${
    tools.openGuides ? html`<button type="button" class="btn--quiet btn-sm ts-rules">Every rule this view can apply →</button>` : ''}</div>`);
  foot.querySelector('.ts-article').addEventListener('click', () => tools.showFormattedArticle?.());
  foot.querySelector('.ts-rules')?.addEventListener('click', () => tools.openGuides('typesetting'));
  body.append(foot);
  return body;
}

// --- the sources view -------------------------------------------------------------------------

const SOURCES_NOTE = 'How a manuscript is SET on the page — caption position, where a figure sits, how long a caption runs. Not about whether it is complete, honest or reported to a community standard. Typesetting suppliers work to each publisher’s own composition spec, which is contractual and not public; these rules come from the publishers’ author-facing guidelines, which are.';
const SOURCE_AIM = 'Formatting rules for figures and tables — where a caption sits, where an item is placed, how long a caption runs. Not about whether a manuscript is complete or honest, which the other containers cover.';

const rulesCiting = (key) => RULES.filter((r) => r.source === key || r.also === key);

// A source as a guideline-shaped record, for the guideline sheet.
export function sourceRecord(key) {
  const source = SOURCES[key];
  const rules = rulesCiting(key);
  const quote = rules.find((r) => r.quote)?.quote ?? '';
  return {
    id: source.name,
    Name: shortName(key),
    LongName: source.name,
    Description: source.about,
    Aim: SOURCE_AIM,
    Checklist: [{ section: 'Figures and tables', items: rules.map((r) => ({ item_id: r.id, item_name: r.name, item_question: r.why })) }],
    references: { primary: quote ? { description: quote, url: OUTSIDE_LINKS[key] } : { url: OUTSIDE_LINKS[key] } },
  };
}

export function buildSources(body, result) {
  const keys = Object.keys(SOURCES);
  const evaluated = new Set(list(result?.items).filter((i) => i.status === 'yes' || i.status === 'no').map((i) => i.id));
  body.append(elementOf(html`<p class="ga-note">${SOURCES_NOTE}</p>`), elementOf(html`<h4 class="ga-head">Sources (${keys.length})</h4>`));
  for (const key of keys) {
    const rules = rulesCiting(key);
    const here = rules.some((r) => evaluated.has(r.id));
    const entry = elementOf(html`<button type="button" class="ga-item ga-item-open ts-source-entry" data-source="${key}">
<span class="ga-name">${shortName(key)} — ${rules.length} rule${rules.length === 1 ? '' : 's'}${here ? html` <span class="ga-matched">this manuscript</span>` : ''}</span>
<span class="ga-sub">${SOURCES[key].name}</span></button>`);
    entry.addEventListener('click', () => openSheet(body, sourceRecord(key), { backLabel: 'Formatting applied' }));
    body.append(entry);
  }
  return body;
}

export const typesetting = {
  id: 'typesetting', label: 'Formatting applied', facet: 'Reading', kind: 'instant', partOf: 'formatted-article', default: true,
  headOnly: true, elsewhere: true, noChip: true, tagline: 'What the formatted view did',
  lede: 'What was typeset for the formatted article, and what is left for the author.',
  openTitle: 'What the Formatted article view did to this manuscript',
  description: 'How the Formatted article view applies publishers’ production rules for figures and tables — caption position, placement at first mention, sizing — and the ones only the author can fix.',
  compute,
  open(result, helpers = {}) {
    helpers.openResultsView?.({
      title: 'Formatting applied',
      build: (body, tools) => buildRecord(body, result, { ...helpers, ...tools }),
    });
  },
  headNote: (result) => {
    const n = list(result?.forAuthor).length;
    return n > 0 ? `${n} for the author` : null;
  },
  issues: (result) => list(result?.forAuthor).map((i) => i.text),
  about: { title: 'Formatting applied', build: (body, helpers, result) => buildSources(body, result) },
};
