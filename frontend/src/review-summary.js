// The review summary above the count tiles — "{n} things to review" and one chip per kind of
// finding — and the issue views its chips open.
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { chipOf } from './issue-list.js';
import { groupNumber, limitOf } from './limits.js';
import { elementOf, onActivate } from './results-blocks.js';
import { spinner } from './spinner.js';

const TIP_ITEMS = 3;
export const READING_STEP = 'The things to review appear here as they are found.';
export const STILL_READING = 'Still reading…';

const stepLine = (text, cls) => html`<span class="${cls}" data-step-line data-step-default="${text}">${text}</span>`;

export function chipTip(items) {
  const lines = items.slice(0, TIP_ITEMS);
  if (items.length > TIP_ITEMS) lines.push(`… and ${items.length - TIP_ITEMS} more`);
  return lines.join('\n');
}

const thingsText = (n) => (n === 0 ? 'Nothing to review' : `${n} ${n === 1 ? 'thing' : 'things'} to review`);

// el: the summary element; onChip (group, chip): a chip was pressed.
export function createReviewSummary({ el, onChip }) {
  let drawn = null;

  // Draws the markup, keeping the progress a step line of the same kind already shows.
  function fill(markup) {
    const old = el.querySelector('[data-step-line]');
    setHtml(el, markup);
    const line = el.querySelector('[data-step-line]');
    if (old && line && old.dataset.stepDefault === line.dataset.stepDefault) line.textContent = old.textContent;
  }

  function hide() {
    el.hidden = true;
    el.replaceChildren();
    drawn = null;
  }

  function reading(pdfKey) {
    const signature = `reading:${pdfKey}`;
    if (drawn === signature) return;
    drawn = signature;
    el.classList.remove('is-clear');
    fill(html`<div class="rs-head"><h3 class="rs-title">Reading the manuscript…</h3></div>
<p class="rs-step">${stepLine(READING_STEP, 'rs-step-text')}</p>`);
    el.hidden = false;
  }

  // state: {pdfKey, analysing, pages: {read, total} or null, groups}
  function draw({ pdfKey, analysing, pages, groups }) {
    const total = groups.reduce((n, g) => n + g.items.length, 0);
    const pagesLine = pages ? `${groupNumber(pages.read)} of ${groupNumber(pages.total)} pages read` : '';
    const signature = JSON.stringify([pdfKey, pagesLine, analysing, groups.map((g) => [g.title, g.items.length])]);
    if (drawn === signature) return;
    drawn = signature;
    const side = analysing ? html`<span class="rs-side">${spinner('rs-spin')}${stepLine(STILL_READING, 'rs-step-text')}</span>`
      : (pagesLine ? html`<span class="rs-side rs-pages">${pagesLine}</span>` : '');
    const chips = groups.map((g) => {
      const chip = chipOf(g.title);
      return html`<button type="button" class="rs-chip" data-tone="${chip.tone}" data-kind="${chip.key}" data-title="${g.title}" data-tip="${chipTip(g.items)}"><span class="rs-dot"></span><span class="rs-label">${chip.label}</span><span class="rs-num">${g.items.length}</span></button>`;
    });
    el.classList.toggle('is-clear', total === 0);
    fill(html`<div class="rs-head"><h3 class="rs-title">${thingsText(total)}</h3>${side}</div>
${total > 0 ? html`<hr class="rs-rule"><div class="rs-chips">${chips}</div>` : html`<p class="rs-clear">No length, citation, figure or numbering issues were found.</p>`}`);
    for (const button of el.querySelectorAll('.rs-chip')) {
      const group = groups.find((g) => g.title === button.dataset.title);
      button.addEventListener('click', () => onChip(group, chipOf(group.title), button));
    }
    el.hidden = false;
  }

  return { draw, reading, hide, isDrawn: () => drawn !== null };
}

const EXPLAINED = {
  limits: () => `Counts above the soft limits a desk editor checks first: an abstract of ${groupNumber(limitOf('abstract'))} words, an article of ${groupNumber(limitOf('body'))} words, ${groupNumber(limitOf('references'))} references, ${groupNumber(limitOf('tables'))} tables, ${groupNumber(limitOf('figures'))} figures and ${groupNumber(limitOf('keywords'))} keywords. Journals set their own; these are the common ceiling, unless you set your journal’s on a pane’s Length view.`,
  authors: () => 'Authors listed without an affiliation, and affiliations no author points to. Shown only when the two readings of the title page agree on which author belongs where.',
  numbering: () => 'Places where the manuscript’s own numbering contradicts itself — a sequence that skips, or items numbered out of the order they are first mentioned.',
  orcid: () => 'ORCID iDs the manuscript prints for an author that are not theirs: registered to someone else, not registered at all, or not a valid iD. Checked in the ORCID registry.',
};

// "Title — line" rows; an item opens its target when the view gives one.
function issueRow(title, line, { tip = null, open = null } = {}) {
  const row = elementOf(html`<div class="usage-item iv-item"${open ? html` role="button" tabindex="0"` : ''}${tip ? html` data-tip="${tip}"` : ''}>
<div class="pick-text"><div class="pick-name">${title}</div>${line ? html`<div class="pick-sub">${line}</div>` : ''}</div>${open ? icon('chevron-right', 'pick-chev') : ''}</div>`);
  if (open) onActivate(row, open);
  return row;
}

export function splitItem(text) {
  const at = text.indexOf(' — ');
  return at < 0 ? [text, ''] : [text.slice(0, at), text.slice(at + 3)];
}

// The view a chip opens. services: overLimits [{key, label, limitText}], openTile (key),
// openReports, numbersList (body) for the number findings.
export function issueView(group, chip, services) {
  return {
    title: chip.label,
    count: group.items.length,
    build(body) {
      if (chip.key === 'numbers') {
        services.numbersList(body, group);
        return;
      }
      const card = elementOf(html`<div class="registry-card is-done iv-card"><p class="iv-explain">${EXPLAINED[chip.key]?.() ?? ''}</p></div>`);
      const list = elementOf(html`<div class="usage-list iv-list"></div>`);
      if (chip.key === 'limits') {
        for (const t of services.overLimits) {
          const tip = t.key === 'abstract' || t.key === 'body' ? 'See what was counted' : 'See the list';
          list.append(issueRow(t.label, t.limitText, { tip, open: () => services.openTile(t.key) }));
        }
      } else {
        const target = { authors: ['affiliations', 'See the mapping'], orcid: ['authors', 'See the author'] }[chip.key];
        for (const item of group.items) {
          const [title, line] = splitItem(item);
          list.append(issueRow(title, line, target ? { tip: target[1], open: () => services.openTile(target[0]) } : {}));
        }
      }
      card.append(list);
      const closing = { authors: ['See all authors & affiliations', () => services.openTile('affiliations')],
        numbering: ['Open Reports', services.openReports], orcid: ['See all authors', () => services.openTile('authors')] }[chip.key];
      if (closing) {
        const button = elementOf(html`<button type="button" class="btn btn-sm iv-close">${closing[0]}</button>`);
        button.addEventListener('click', closing[1]);
        card.append(button);
      }
      body.append(card);
    },
  };
}
