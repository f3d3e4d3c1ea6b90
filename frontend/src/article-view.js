// The formatted article: the library record set as a journal article, each figure and table
// placed after the paragraph that first mentions it and cut out of the page images, tables
// swapped for their typeset version as it arrives, and the reference list.
import { findInArticle, headKey } from './article-search.js';
import { html, raw, setHtml } from './html.js';
import { icon } from './icons.js';
import { sizedPageUrl } from './page-url.js';
import { spinner } from './spinner.js';

export { findInArticle };

const SHORT_CELL = 28;
const PORTRAIT_BELOW = 0.9;
const CROP_MIN_SHARE = 0.75;
const MAX_HEADING_LEVEL = 3;
const NUMBER = String.raw`\d+(?!\d|\.\d)(?:[a-z](?!\p{L}))?`;
const JOIN = String.raw`\s*(?:[-–—,&]|and|to)\s*`;
const MENTION = new RegExp(String.raw`(?<![\p{L}\p{N}])(fig(?:ure)?|tab(?:le)?)s?\.?\s+(${NUMBER}(?:${JOIN}${NUMBER})*)`, 'giu');
const LIST_PART = new RegExp(String.raw`(\d+)(?:[a-z](?!\p{L}))?|([-–—,&]|and|to)`, 'giu');
const RANGE_JOINS = new Set(['-', '–', '—', 'to']);
const MAX_RANGE = 10;
const LEADING_NUMBER = /^\s*(?:\[\d+\]|\(\d+\)|\d+\.?)\s+/;
const NOT_LETTER_OR_DIGIT = /[^\p{L}\p{N}]+/gu;
const ENDS_SENTENCE = /[.?!]$/;

const TIPS = {
  typesetting: 'This table is being typeset from the manuscript\u2019s text. The original is shown meanwhile.',
  typeset: 'The table typeset from the manuscript\u2019s own words',
  ready: 'The typeset table is ready',
  original: 'The table as printed in the PDF',
};

const list = (value) => (Array.isArray(value) ? value : []);
const text = (value) => (typeof value === 'string' ? value : '');
const filled = (value) => text(value).trim() !== '';
const count = (n) => Number(n).toLocaleString('en-US');
const wordCount = (value) => text(value).split(/\s+/).filter(Boolean).length;
const finiteOr = (value, fallback) => (Number.isFinite(Number(value)) ? Number(value) : fallback);
// A crop's place and size as fractions of the page; nonsense shows the whole page.
const at = (value) => (Number(value) >= 0 && Number(value) < 1 ? Number(value) : 0);
const extent = (value) => (Number(value) > 0 && Number(value) <= 1 ? Number(value) : 1);
const isTurned = (crop) => Math.abs(Number(crop?.rotate)) % 180 === 90;
const isNumbered = (item) => Number(item?.number) > 0;
const kindOf = (item) => (item?.kind === 'table' ? 'table' : 'figure');

function elementOf(markup) {
  const template = document.createElement('template');
  setHtml(template, markup);
  return template.content.firstElementChild;
}

export function articleWordsPlaced(article) {
  return list(article?.sections).reduce(
    (sum, section) => sum + wordCount(section?.head) + list(section?.paragraphs).reduce((n, p) => n + wordCount(p), 0),
    0,
  );
}

// The figures and tables a paragraph mentions, as "figure:2" and "table:1" keys.
export function mentionedItems(paragraph) {
  const keys = [];
  for (const match of text(paragraph).matchAll(MENTION)) {
    const kind = match[1].toLowerCase().startsWith('fig') ? 'figure' : 'table';
    const numbers = [];
    const joins = [];
    for (const part of match[2].matchAll(LIST_PART)) {
      if (part[1] !== undefined) numbers.push(Number(part[1]));
      else joins.push(part[2].toLowerCase());
    }
    const [from, to] = numbers;
    const range = numbers.length === 2 && RANGE_JOINS.has(joins[0]) && to > from && to - from <= MAX_RANGE;
    const listed = range ? Array.from({ length: to - from + 1 }, (_, i) => from + i) : numbers;
    for (const n of listed) keys.push(`${kind}:${n}`);
  }
  return keys;
}

// Where each item goes: "{section}:{paragraph}" of its first mention, or "plates".
function placeItems(sections, items) {
  const firstMention = new Map();
  sections.forEach((section, s) => list(section?.paragraphs).forEach((paragraph, p) => {
    for (const key of mentionedItems(paragraph)) if (!firstMention.has(key)) firstMention.set(key, `${s}:${p}`);
  }));
  const placed = new Map();
  for (const item of items) {
    const where = (isNumbered(item) && firstMention.get(`${kindOf(item)}:${Number(item.number)}`)) || 'plates';
    if (!placed.has(where)) placed.set(where, []);
    placed.get(where).push(item);
  }
  return placed;
}

function headingLevel(section, levels) {
  const known = levels.get(headKey(section?.head));
  if (known >= 1) return Math.min(known, MAX_HEADING_LEVEL);
  const parts = text(section?.enumeration).split('.').filter((part) => part.trim() !== '').length;
  return parts >= 2 ? Math.min(parts, MAX_HEADING_LEVEL) : 1;
}

function heading(level, content) {
  const tag = raw(`h${level + 1}`);
  return html`<${tag} class="art-h${level + 1}">${content}</${tag}>`;
}

const lettersAndDigits = (value) => text(value).toLowerCase().replace(NOT_LETTER_OR_DIGIT, '');

function affiliationMarks(author, affiliations) {
  const reduced = affiliations.map(lettersAndDigits);
  return list(author?.affiliations).map((affiliation) => {
    const exact = affiliations.indexOf(affiliation);
    return (exact >= 0 ? exact : reduced.indexOf(lettersAndDigits(affiliation))) + 1;
  }).filter((mark) => mark > 0);
}

function bylineMarkup(authors) {
  if (!authors?.available || list(authors.authors).length === 0) return '';
  const affiliations = list(authors.affiliations).map(text);
  const names = list(authors.authors).map((author, i) => {
    const marks = affiliationMarks(author, affiliations).join(',');
    const star = author?.corresp ? `${marks ? ',' : ''}*` : '';
    const sup = marks || star ? html`<sup>${marks}${star}</sup>` : '';
    return html`${i > 0 ? ', ' : ''}${text(author?.name)}${sup}`;
  });
  const anyCorresp = list(authors.authors).some((author) => author?.corresp);
  return html`<p class="art-authors">${names}</p>
${affiliations.length > 0 ? html`<ol class="art-affils">${affiliations.map((a) => html`<li>${a}</li>`)}</ol>` : ''}
${anyCorresp ? html`<p class="art-corresp">* Corresponding author</p>` : ''}`;
}

const paragraphs = (texts, blockOf) => list(texts).map((p, i) => html`<p data-block="${blockOf(i)}">${text(p)}</p>`);

function frameMarkup(crop, turned) {
  const aspect = Number(crop?.aspect) > 0 ? Number(crop.aspect) : 0;
  const shownAspect = turned && aspect ? 1 / aspect : aspect;
  const box = [at(crop?.l), at(crop?.t), extent(crop?.w), extent(crop?.h)];
  return html`<div class="art-figure-frame${turned ? ' is-turned' : ''}" data-page="${finiteOr(crop?.page, 0)}"
 data-l="${box[0]}" data-t="${box[1]}" data-w="${box[2]}" data-h="${box[3]}"${shownAspect ? raw(` style="aspect-ratio: ${shownAspect}"`) : ''}>${turned ? html`<div class="art-figure-turn" style="--turn-a: ${aspect}"></div>` : ''}</div>`;
}

const segments = (segs) => list(segs).map((seg) => (seg?.sup ? html`<sup>${text(seg.text)}</sup>` : text(seg?.text)));
const cellText = (cell) => list(cell?.segs).map((seg) => text(seg?.text)).join('').trim();

function cellMarkup(tag, cell, { scope = '', short = false } = {}) {
  const span = Number(cell?.span) > 1 ? raw(` colspan="${Number(cell.span)}"`) : '';
  const indent = Number(cell?.indent) > 0 ? raw(` style="--indent: ${Number(cell.indent)}"`) : '';
  const scoped = scope ? raw(` scope="${scope}"`) : '';
  return html`<${raw(tag)}${scoped}${short ? raw(' class="is-short"') : ''}${span}${indent}>${segments(cell?.segs)}</${raw(tag)}>`;
}

function typesetMarkup(table) {
  const rows = list(table?.rows).map(list);
  const headerRows = Math.max(0, Math.trunc(finiteOr(table?.headerRows, 0)));
  const head = rows.slice(0, headerRows).map((row) => html`<tr>${row.map((cell) => cellMarkup('th', cell, { scope: 'col' }))}</tr>`);
  const body = rows.slice(headerRows).map((row) => {
    const group = row.length > 1 && cellText(row[0]) !== '' && row.slice(1).every((cell) => cellText(cell) === '');
    const cells = row.map((cell, i) => (i === 0
      ? cellMarkup('th', cell, { scope: 'row' })
      : cellMarkup('td', cell, { short: [...cellText(cell)].length <= SHORT_CELL })));
    return html`<tr${group ? raw(' class="is-group"') : ''}>${cells}</tr>`;
  });
  const notes = list(table?.notes).map((note) => html`<p class="art-table-note">${segments(note)}</p>`);
  return html`<div class="art-typeset"><div class="art-table-scroll"><table class="art-table">
${head.length > 0 ? html`<thead>${head}</thead>` : ''}<tbody>${body}</tbody></table></div>${notes}</div>`;
}

function referenceMarkup(entry) {
  const pieces = [];
  if (filled(entry?.authors)) pieces.push(html`${entry.authors}${ENDS_SENTENCE.test(entry.authors) ? '' : '.'}`);
  if (filled(entry?.title)) pieces.push(html`<span class="art-ref-title">${entry.title}</span>${ENDS_SENTENCE.test(entry.title) ? '' : '.'}`);
  if (filled(entry?.detail)) pieces.push(html`${entry.detail}${ENDS_SENTENCE.test(entry.detail) ? '' : '.'}`);
  const content = pieces.length > 0 ? pieces.map((piece, i) => html`${i > 0 ? ' ' : ''}${piece}`) : text(entry?.printed).replace(LEADING_NUMBER, '');
  const number = Number(entry?.number);
  return html`<li${number > 0 ? raw(` value="${number}" data-ref="${number}"`) : ''}>${content}</li>`;
}

function footerText(record, numbered, unnumbered) {
  const bodyWords = Number(record.counts?.bodyWords) || 0;
  let words = '';
  if (bodyWords > 0) {
    const placed = articleWordsPlaced(record.article);
    const slack = Math.max(2, Math.round(0.02 * bodyWords));
    words = Math.abs(placed - bodyWords) <= slack
      ? `All ${count(bodyWords)} article words placed. `
      : `${count(placed)} of ${count(bodyWords)} article words placed — check the original PDF for the rest. `;
  }
  const expected = Number(record.counts?.displayItems) || 0;
  let items = '';
  if (expected > 0) {
    items = numbered === expected
      ? `All ${count(expected)} figures and tables placed, cropped from the original pages. `
      : `${count(numbered)} of ${count(expected)} figures and tables placed, cropped from the original pages. `;
    if (unnumbered > 0) items += `${count(unnumbered)} further image${unnumbered === 1 ? '' : 's'} shown without a matched caption. `;
  }
  return `Typeset preview, reconstructed from the submitted PDF. ${words}${items}Back matter (funding, declarations) is not part of this preview.`;
}

function visibleIn(element, container) {
  const box = element.getBoundingClientRect();
  const view = container.getBoundingClientRect();
  return box.height > 0 && box.bottom > view.top && box.top < view.bottom;
}

const cssUrl = (url) => `url("${url.replace(/["\\\n\r]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}")`;

function pageImageFor(doc, page) {
  const img = doc.querySelector(`#page-${Number(page)} img.pdf-page`);
  return img ? img.dataset.base || img.getAttribute('src') || img.dataset.src || null : null;
}

function pageSizeFor(doc, page) {
  const wrap = doc.querySelector(`#page-${Number(page)}`);
  return { px: Number(wrap?.dataset.px) || 0, py: Number(wrap?.dataset.py) || 0 };
}

const cropOf = (frame) => ({ l: Number(frame.dataset.l), t: Number(frame.dataset.t), w: Number(frame.dataset.w), h: Number(frame.dataset.h) });
const layerOf = (frame) => frame.querySelector('.art-figure-turn') ?? frame;

// The view's drawing functions, with the per-table view state for the life of the page.
// captionLabel(label, style): a label in a journal style's form; the label as printed until
// journal styles give their own.
export function createArticleView({ captionLabel = (label) => label } = {}) {
  const typesetting = new Set();
  const chosen = new Map();
  const readyMarks = new Set();

  function tabsMarkup(item, number, shown) {
    const waiting = !item.typeset;
    const label = text(item.label) || `Table ${number}`;
    const ready = readyMarks.has(number) && !waiting;
    const typesetTab = waiting
      ? html`<button type="button" role="tab" class="art-table-tab" data-tab="typeset" aria-selected="false" disabled data-tip="${TIPS.typesetting}">${spinner()}<span>Typesetting…</span></button>`
      : html`<button type="button" role="tab" class="art-table-tab${ready ? ' is-ready' : ''}" data-tab="typeset" aria-selected="${String(shown === 'typeset')}" data-tip="${ready ? TIPS.ready : TIPS.typeset}">${icon('table')}<span>Typeset</span></button>`;
    return html`<div class="art-table-tabs" role="tablist" aria-label="${label} shown as">${typesetTab}<button type="button" role="tab" class="art-table-tab" data-tab="original" aria-selected="${String(shown === 'original')}" data-tip="${TIPS.original}">${icon('image')}<span>Original</span></button></div>`;
  }

  function captionMarkup(item, style) {
    if (!isNumbered(item)) {
      const caption = filled(item.caption) ? item.caption : 'Caption not matched to this image.';
      return html`<figcaption class="art-figure-cap art-figure-cap--unmatched">${caption}</figcaption>`;
    }
    const label = text(item.label) || `${kindOf(item) === 'table' ? 'Table' : 'Figure'} ${Number(item.number)}`;
    return html`<figcaption class="art-figure-cap" data-label="${label}"><b class="art-cap-label" data-label="${label}">${captionLabel(label, style)}</b> <span class="art-cap-text">${text(item.caption)}</span></figcaption>`;
  }

  function figureMarkup(item, style) {
    const kind = kindOf(item);
    const isTable = kind === 'table';
    const number = isNumbered(item) ? Number(item.number) : 0;
    const absent = isTable && item.absent === true;
    const turned = isTurned(item);
    const aspect = Number(item.aspect) > 0 ? Number(item.aspect) : 0;
    const portrait = !isTable && aspect > 0 && (turned ? 1 / aspect : aspect) < PORTRAIT_BELOW;
    const withTabs = isTable && !absent && number > 0 && Boolean(item.typeset || typesetting.has(number));
    const shown = withTabs && item.typeset ? (chosen.get(number) ?? 'typeset') : 'original';
    const body = absent
      ? html`<p class="art-figure-absent">The table is not on page ${finiteOr(item.page, 0)} — only its caption is.</p>`
      : frameMarkup(item, turned);
    const continued = absent ? '' : list(item.continued).map((crop) => html`<p class="art-figure-cont">Continued on page ${finiteOr(crop?.page, 0)}</p>${frameMarkup(crop, isTurned(crop))}`);
    const caption = captionMarkup(item, style);
    const attrs = raw(`${isTable && number > 0 ? ` data-table="${number}"` : ''}${withTabs ? ` data-shown="${shown}"` : ''}`);
    return html`<figure class="art-figure art-figure--${kind}${portrait ? ' art-figure--portrait' : ''}"${attrs}>${isTable ? caption : ''}${withTabs ? tabsMarkup(item, number, shown) : ''}${withTabs && item.typeset ? typesetMarkup(item.typeset) : ''}${body}${continued}${isTable ? '' : caption}</figure>`;
  }

  function frontBlockMarkup(block, index) {
    const figure = block?.figure && typeof block.figure === 'object' ? block.figure : null;
    const items = list(block?.items).map(text);
    return html`<section class="art-front${figure ? ' art-front--artwork' : ''}"><h2 class="art-front-head">${filled(block?.head) ? block.head : 'Statement'}</h2>
${figure ? frameMarkup(figure, isTurned(figure)) : ''}${paragraphs(block?.paragraphs, (p) => `front:${index}:${p}`)}
${items.length > 0 ? html`<ul class="art-front-list">${items.map((item) => html`<li>${item}</li>`)}</ul>` : ''}</section>`;
  }

  function sheetMarkup(record, style) {
    const article = record.article ?? {};
    const title = filled(record.counts?.title) ? record.counts.title : text(record.title);
    const front = list(article.frontMatter).map((block, index) => ({ block, index }));
    const frontMarkup = (before) => front.filter(({ block }) => Boolean(block?.beforeAbstract) === before)
      .map(({ block, index }) => frontBlockMarkup(block, index));
    const abstract = list(article.abstractParagraphs);
    const sections = list(article.sections);
    const items = list(article.displayItems).filter((item) => item && typeof item === 'object');
    const placed = placeItems(sections, items);
    const levels = new Map();
    for (const s of list(record.sections)) {
      const key = headKey(s?.label);
      if (key && !levels.has(key)) levels.set(key, Number(s?.level));
    }
    const body = sections.map((section, s) => html`<section class="art-section">
${filled(section?.head) ? heading(headingLevel(section, levels), section.head) : ''}${list(section?.paragraphs).map((p, i) => html`<p data-block="body:${s}:${i}">${text(p)}</p>${(placed.get(`${s}:${i}`) ?? []).map((item) => figureMarkup(item, style))}`)}</section>`);
    const plates = placed.get('plates') ?? [];
    const references = list(record.crosscheck?.references?.references);
    const numbered = items.filter(isNumbered).length;
    return html`${title ? html`<h1 class="art-title">${title}</h1>` : ''}${bylineMarkup(record.crosscheck?.authors)}
${frontMarkup(true)}${abstract.length > 0 ? html`<section class="art-abstract"><h2 class="art-abstract-head">Abstract</h2>${paragraphs(abstract, (p) => `abstract:${p}`)}</section>` : ''}${frontMarkup(false)}
${body}
${plates.length > 0 ? html`<section class="art-section art-plates"><h2 class="art-h2">Figures and tables</h2>${plates.map((item) => figureMarkup(item, style))}</section>` : ''}
${references.length > 0 ? html`<section class="art-refs"><h2 class="art-h2">References</h2><ol class="art-refs-list">${references.map(referenceMarkup)}</ol></section>` : ''}
<p class="art-footer">${footerText(record, numbered, items.length - numbered)}</p>
<p class="art-cite-note" hidden></p>`;
  }

  function chooseTab(figure, tab) {
    const number = Number(figure.dataset.table);
    chosen.set(number, tab);
    if (tab === 'typeset') readyMarks.delete(number);
    figure.dataset.shown = tab;
    for (const button of figure.querySelectorAll('.art-table-tab')) {
      const selected = button.dataset.tab === tab;
      button.setAttribute('aria-selected', String(selected));
      if (selected && button.classList.contains('is-ready')) {
        button.classList.remove('is-ready');
        button.dataset.tip = TIPS.typeset;
      }
    }
  }

  function buildArticleSheet(record, { style = 'vantorel' } = {}) {
    const sheet = document.createElement('article');
    sheet.className = 'article-sheet';
    sheet.dataset.style = style;
    sheet.dataset.pdfKey = text(record?.pdfKey);
    setHtml(sheet, sheetMarkup(record ?? {}, style));
    sheet.addEventListener('click', (event) => {
      const tab = event.target instanceof Element ? event.target.closest('.art-table-tab') : null;
      const figure = tab?.closest('figure[data-table]');
      if (figure && !tab.disabled) chooseTab(figure, tab.dataset.tab);
    });
    return sheet;
  }

  function markTablesPending(article, mark = true) {
    for (const item of list(article?.displayItems)) {
      if (item?.kind !== 'table' || !isNumbered(item)) continue;
      const number = Number(item.number);
      if (mark && !item.typeset) typesetting.add(number);
      else typesetting.delete(number);
    }
  }

  // Redraws one table in place, keeping the text in view where it is.
  function replaceTableFigure(view, item) {
    const sheet = view.querySelector('.article-sheet');
    if (!sheet || !isNumbered(item)) return;
    const number = Number(item.number);
    const old = sheet.querySelector(`figure[data-table="${number}"]`);
    if (!old) return;
    const arriving = Boolean(item.typeset) && !old.querySelector('.art-typeset');
    if (arriving && !chosen.has(number) && visibleIn(old, view)) {
      chosen.set(number, 'original');
      readyMarks.add(number);
    }
    const before = old.getBoundingClientRect();
    const above = before.bottom <= view.getBoundingClientRect().top;
    const figure = elementOf(figureMarkup(item, sheet.dataset.style));
    old.replaceWith(figure);
    if (above) view.scrollTop += figure.getBoundingClientRect().height - before.height;
  }

  function fillFrame(frame, url) {
    const { l, t, w, h } = cropOf(frame);
    const turned = frame.classList.contains('is-turned');
    const layer = layerOf(frame);
    layer.style.backgroundImage = cssUrl(url);
    layer.style.backgroundSize = `${100 / w}% ${100 / h}%`;
    layer.style.backgroundPosition = `${w === 1 ? 0 : (l / (1 - w)) * 100}% ${h === 1 ? 0 : (t / (1 - h)) * 100}%`;
    const share = Math.min(1, Math.max(CROP_MIN_SHARE, (turned ? h : w) / CROP_MIN_SHARE));
    frame.style.maxWidth = `${Math.round(share * 100)}%`;
    frame.dataset.base = url;
    frame.classList.add('is-loaded');
  }

  function fillCrops(view, source = (page) => pageImageFor(view.ownerDocument, page)) {
    let filledAny = false;
    for (const frame of view.querySelectorAll('.art-figure-frame:not(.is-loaded):not(.is-missing)')) {
      const url = source(Number(frame.dataset.page));
      if (typeof url !== 'string' || url === '') continue;
      fillFrame(frame, url);
      filledAny = true;
    }
    if (filledAny) requestAnimationFrame(() => refineCrops(view));
  }

  function refineCrops(view) {
    const box = view.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    for (const frame of view.querySelectorAll('.art-figure-frame.is-loaded')) {
      const r = frame.getBoundingClientRect();
      if (!(r.width > 0) || r.bottom < box.top - box.height || r.top > box.bottom + box.height) continue;
      const turned = frame.classList.contains('is-turned');
      const { w, h } = cropOf(frame);
      const { px, py } = pageSizeFor(view.ownerDocument, frame.dataset.page);
      const base = frame.dataset.base;
      const url = sizedPageUrl(base, (r.width * dpr) / (turned ? h : w), turned ? py : px);
      if (url === (frame.dataset.cur || base)) continue;
      frame.dataset.cur = url;
      const preload = new Image();
      preload.onload = () => {
        if (frame.dataset.cur === url) layerOf(frame).style.backgroundImage = cssUrl(url);
      };
      preload.src = url;
    }
  }

  function markMissingCrops(view) {
    for (const frame of view.querySelectorAll('.art-figure-frame:not(.is-loaded)')) {
      frame.classList.add('is-missing');
      frame.style.aspectRatio = '';
      frame.textContent = `Not rendered — see page ${frame.dataset.page} of the original PDF.`;
    }
  }

  return {
    buildArticleSheet,
    markTablesPending,
    replaceTableFigure,
    fillCrops,
    refineCrops,
    markMissingCrops,
    layoutArticle: refineCrops,
    findInArticle,
    articleWordsPlaced,
  };
}
