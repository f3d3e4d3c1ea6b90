// The Tables and Figures tiles and the Tables & Figures pane: each numbered item, whether the text
// mentions it and whether it has a caption, and the supplementary items apart.
import { html } from './html.js';
import { displayCount } from './issue-list.js';
import { plural } from './limits.js';
import { areaRow, elementOf, jumpButtons, outcomeFilter, pickItem, statChip, timesText } from './results-blocks.js';

const KINDS = {
  figures: { kind: 'figure', label: 'Figure', one: 'figure', many: 'figures', every: 'Every figure', title: 'Figures' },
  tables: { kind: 'table', label: 'Table', one: 'table', many: 'tables', every: 'Every table', title: 'Tables' },
};
const BOTH = { one: 'table or figure', many: 'tables and figures', every: 'Every table and figure', title: 'Tables & Figures' };
const SNIPPET_CUT = 117;
const SNIPPET_MAX = 120;
const CAPTION_CUT = 87;
const CAPTION_MAX = 90;

const list = (value) => (Array.isArray(value) ? value : []);
const cut = (text, max, keep) => (text.length > max ? `${text.slice(0, keep)}…` : text);

// "A", "A and B", "A, B and C", "A, B and C and 2 more".
export function namesText(names) {
  if (names.length <= 1) return names[0] ?? '';
  const head = names.slice(0, 3);
  const joined = `${head.slice(0, -1).join(', ')} and ${head.at(-1)}`;
  return names.length > 3 ? `${joined} and ${names.length - 3} more` : joined;
}

// The numbered items of one kind that are captioned or mentioned, in ascending order.
export function displayEntries(crosscheck, key, article) {
  const usage = crosscheck?.[key] ?? {};
  const { kind, label } = KINDS[key];
  const mentions = usage.mentions ?? {};
  const defined = new Set(list(usage.defined).map(Number));
  const referenced = new Set(list(usage.referenced).map(Number));
  for (const [n, found] of Object.entries(mentions)) if (list(found).length > 0) referenced.add(Number(n));
  const items = list(article?.displayItems).filter((d) => d?.kind === kind);
  return [...new Set([...defined, ...referenced])].filter(Number.isFinite).sort((a, b) => a - b).map((n) => ({
    label, n, name: `${label} ${n}`, key,
    mentions: list(mentions[n] ?? mentions[String(n)]),
    captioned: defined.has(n),
    referenced: referenced.has(n),
    caption: String(items.find((d) => Number(d.number) === n)?.caption ?? ''),
    item: items.find((d) => Number(d.number) === n) ?? null,
  }));
}

const verb = (names, one, many) => (names.length === 1 ? one : many);

export function displayVerdicts(entries, nouns) {
  const captioned = entries.filter((e) => e.captioned);
  const never = captioned.filter((e) => !e.referenced).map((e) => e.name);
  const noCaption = entries.filter((e) => !e.captioned).map((e) => e.name);
  const mentions = never.length > 0
    ? { verdict: `${namesText(never)} ${verb(never, 'is', 'are')} never mentioned in the text`, tone: 'warn' }
    : { verdict: captioned.length === 1 ? `The ${nouns.one} is mentioned in the text` : `${nouns.every} is mentioned in the text`, tone: 'ok' };
  const captions = noCaption.length > 0
    ? { verdict: `${namesText(noCaption)} ${verb(noCaption, 'is', 'are')} mentioned in the text, but no caption was found`, tone: 'bad' }
    : { verdict: `${nouns.every} mentioned has a caption`, tone: 'ok' };
  return { mentions, captions, never: never.length, noCaption: noCaption.length };
}

const supplementaryOf = (crosscheck, keys) => keys.flatMap((key) => list(crosscheck?.[key]?.supplementary)
  .filter((s) => !s?.kind || s.kind === KINDS[key].kind));

const mentionedText = (e) => {
  if (e.mentions.length > 0) return `Mentioned ${timesText(e.mentions.length)} in the text`;
  return e.referenced ? 'Mentioned in the text' : 'Never mentioned in the text';
};

function entryView(e, ctx) {
  return {
    title: e.name,
    build(body, tools) {
      const card = elementOf(html`<div class="registry-card is-done au-overview display-item">
<p class="registry-note">The caption is the one the manuscript prints for this ${e.label.toLowerCase()}; the mentions are the sentences that name it. Each opens the place in the manuscript.</p></div>`);
      areaRow(card, 'caption', 'Caption', e.captioned ? 'Caption found'
        : 'Mentioned in the text, but no caption was found: a missing caption, or a misread mention', e.captioned ? 'ok' : 'bad', null);
      const times = e.mentions.length > 0 ? `Mentioned ${timesText(e.mentions.length)}` : mentionedText(e);
      areaRow(card, 'mentions', 'Mentions in the text', times, e.referenced ? 'ok' : 'warn', null);
      const jumps = [];
      if (e.item) {
        const snippet = e.caption ? `${e.label} ${e.n}. ${e.caption}` : `${e.label} ${e.n}`;
        jumps.push({ snippet: cut(snippet, SNIPPET_MAX, SNIPPET_CUT), page: e.item.page, l: e.item.l, t: e.item.t, w: e.item.w, h: e.item.h,
          within: 'captions', label: e.label, number: e.n });
      }
      for (const m of e.mentions) jumps.push({ ...m, within: 'body', label: e.label, number: e.n });
      if (jumps.length === 0) jumps.push({ snippet: `${e.label} ${e.n}`, label: e.label, number: e.n });
      jumpButtons(card, jumps, (m) => tools.jumpMention(m));
      body.append(card);
    },
  };
}

const VIEWS = {
  mentions: {
    title: 'Mentions in the text',
    rows: (entries) => entries.filter((e) => e.captioned),
    outcome: (e) => (e.referenced ? 'mentioned' : 'never'),
    sub: mentionedText,
    warn: (e) => !e.referenced,
    chips: (entries, v) => [['mentioned', entries.filter((e) => e.captioned).length - v.never, 'mentioned', 'yes', 'Mentioned in the text'],
      ['never', v.never, 'never mentioned', 'unclear', 'Never mentioned in the text']],
    note: (nouns) => `Each ${nouns.one} should be mentioned in the text, so the reader knows when to look at it. Open one for the sentences that mention it.`,
    facets: [
      { key: 'never', label: 'Never mentioned', tone: 'unclear', note: 'Captioned, but never mentioned in the text: mention each where the reader should look at it, or remove it.' },
      { key: 'mentioned', label: 'Mentioned', tone: 'yes' },
    ],
  },
  captions: {
    title: 'Captions',
    rows: (entries) => entries,
    outcome: (e) => (e.captioned ? 'captioned' : 'nocaption'),
    sub: (e) => (e.caption ? cut(e.caption, CAPTION_MAX, CAPTION_CUT) : (e.captioned ? 'Caption found' : 'No caption found')),
    warn: (e) => !e.captioned,
    chips: (entries, v) => [['captioned', entries.length - v.noCaption, 'with a caption', 'yes', 'With a caption'],
      ['nocaption', v.noCaption, 'no caption', 'no', 'Mentioned in the text, but no caption found']],
    note: (nouns) => `Each ${nouns.one} the text mentions should have a caption. A mention with no caption is a missing caption, or a number misread in the text.`,
    facets: [
      { key: 'nocaption', label: 'No caption', tone: 'no', note: 'Mentioned in the text, but no caption was found: a missing caption, or a number misread in the text.' },
      { key: 'captioned', label: 'With a caption', tone: 'yes' },
    ],
  },
};

function listView(which, entries, nouns, ctx, initial = null) {
  const spec = VIEWS[which];
  const verdicts = displayVerdicts(entries, nouns);
  return {
    title: spec.title,
    count: spec.rows(entries).length,
    build(body, tools) {
      const card = elementOf(html`<div class="registry-card is-done au-overview display-card"><div class="au-stats"></div></div>`);
      const stats = card.querySelector('.au-stats');
      for (const args of spec.chips(entries, verdicts)) {
        const chip = statChip(...args);
        if (chip) stats.append(chip);
      }
      areaRow(card, which, spec.title, verdicts[which].verdict, verdicts[which].tone, null);
      card.append(elementOf(html`<p class="registry-note">${spec.note(nouns)}</p>`));
      body.append(card);
      const rows = elementOf(html`<div class="usage-list"></div>`);
      for (const e of spec.rows(entries)) {
        rows.append(pickItem({ name: e.name, sub: spec.sub(e), outcome: spec.outcome(e), warn: spec.warn(e), open: () => tools.openSubView(entryView(e, ctx)) }));
      }
      const filter = outcomeFilter(rows, { id: `displays-${which}`, facets: spec.facets, noun: nouns.many, initial });
      if (filter) body.append(filter);
      else for (const chip of stats.querySelectorAll('.au-stat')) chip.disabled = true;
      body.append(rows);
    },
  };
}

function supplementaryView(items) {
  return {
    title: 'Supplementary material',
    count: items.length,
    build(body, tools) {
      const card = elementOf(html`<div class="registry-card is-done au-overview display-card">
<p class="registry-note">Tables and figures the PDF prints as supplementary material, by their printed labels. They are counted apart from the main tables and figures, and are not held to their checks.</p></div>`);
      body.append(card);
      const rows = elementOf(html`<div class="usage-list"></div>`);
      for (const s of items) {
        const caption = String(s.caption ?? '').replace(/^\s*(?:supplementary|supplemental)?\s*(?:table|figure|fig\.?)?\s*[A-Z]?\d*[.:\s–—-]*/i, '').trim();
        const mentions = list(s.mentions);
        const sub = `${caption ? cut(caption, CAPTION_MAX, CAPTION_MAX) : `Page ${s.page}`}${mentions.length > 0 ? ' · mentioned in the text' : ''}`;
        rows.append(pickItem({
          name: s.label, sub, outcome: 'supplementary',
          open: () => tools.openSubView({
            title: s.label,
            build(inner) {
              const jumps = [];
              if (Number(s.page) > 0) jumps.push({ snippet: `${s.label}. ${s.caption ?? ''}`.trim(), page: s.page, l: s.l, t: s.t, w: s.w, h: s.h, within: 'captions', label: s.label });
              for (const m of mentions) jumps.push({ ...m, within: 'body' });
              inner.append(jumpButtons(elementOf(html`<div class="registry-card is-done display-item"></div>`), jumps, (m) => tools.jumpMention(m)));
            },
          }),
        }));
      }
      body.append(rows);
    },
  };
}

function supplementaryVerdict(items) {
  const count = (kind) => items.filter((s) => s.kind === kind).length;
  const parts = [['table', count('table')], ['figure', count('figure')]].filter(([, n]) => n > 0)
    .map(([kind, n]) => `${n} supplementary ${plural(n, kind)}`);
  return `${parts.join(' and ')} in this PDF, counted apart from the main ones`;
}

function paneOf(keys, nouns, title) {
  const entriesOf = (ctx) => keys.flatMap((key) => displayEntries(ctx.crosscheck, key, ctx.article));
  return {
    title,
    count: (ctx) => (keys.length === 1 ? displayCount(ctx.counts, ctx.crosscheck, keys[0]) : ctx.counts?.displayItems ?? null),
    about: `${keys.length === 1 ? `LENGTH counts the ${nouns.many} against a typical journal’s limit. ` : ''}MENTIONS IN THE TEXT checks that each is mentioned in the text, and CAPTIONS that each one mentioned has a caption.`,
    empty(ctx) {
      if (entriesOf(ctx).length > 0 || supplementaryOf(ctx.crosscheck, keys).length > 0) return null;
      return `No ${keys.length === 1 ? nouns.many : 'figures or tables'} detected.`;
    },
    areas(ctx) {
      const entries = entriesOf(ctx);
      const supplementary = supplementaryOf(ctx.crosscheck, keys);
      const v = displayVerdicts(entries, nouns);
      const rows = [];
      if (entries.some((e) => e.captioned)) rows.push({ key: 'mentions', label: 'Mentions in the text', ...v.mentions, open: listView('mentions', entries, nouns, ctx) });
      if (entries.length > 0) rows.push({ key: 'captions', label: 'Captions', ...v.captions, open: listView('captions', entries, nouns, ctx) });
      if (supplementary.length > 0) {
        rows.push({ key: 'supplementary', label: 'Supplementary material', verdict: supplementaryVerdict(supplementary), tone: 'info', open: supplementaryView(supplementary) });
      }
      return rows;
    },
    initialView(ctx, outcome) {
      const entries = entriesOf(ctx);
      return listView(outcome === 'nocaption' ? 'captions' : 'mentions', entries, nouns, ctx, outcome);
    },
  };
}

function displayTile(key, description) {
  const nouns = KINDS[key];
  return {
    key,
    label: nouns.title,
    description,
    tile(ctx) {
      const entries = displayEntries(ctx.crosscheck, key, ctx.article);
      const v = displayVerdicts(entries, nouns);
      const s = supplementaryOf(ctx.crosscheck, [key]).length;
      return {
        value: displayCount(ctx.counts, ctx.crosscheck, key),
        issues: v.never + v.noCaption,
        note: s > 0 ? `plus ${s} supplementary in this PDF` : '',
      };
    },
    pane: paneOf([key], nouns, nouns.title),
  };
}

export const tablesTile = displayTile('tables', 'Each table, and where the text mentions it, against the usual limit.');
export const figuresTile = displayTile('figures', 'Each figure, and where the text mentions it, against the usual limit.');
export const displayPane = { key: 'display', label: 'Tables & Figures', pane: paneOf(['figures', 'tables'], BOTH, BOTH.title) };
