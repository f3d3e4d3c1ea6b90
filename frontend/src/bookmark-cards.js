// The Bookmarks tab of the Comment place: one card per bookmarked passage, with its reaction,
// its tag and the reader's comment, each stored as it changes.
import { growField } from './comment-fields.js';
import { REACTIONS, reactionOf, tagText } from './comment-stores.js';
import { confirmDialog } from './confirm-dialog.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { flashClasses, prefersReducedMotion, scrollBehavior } from './motion.js';
import { elementOf } from './results-blocks.js';

const LEAVE_MS = 180;
const FLASH_MS = 2400;
const OPENERS = '.bm-react-chip, .bm-react, .bm-tag-chip, .bm-add-tag';

const tool = (cls, name, label) => html`<button type="button" class="btn-icon bm-tool ${cls}" aria-label="${label}" data-tip="${label}">${icon(name)}</button>`;
const commentTool = () => tool('bm-add-comment', 'chat-left-text', 'Add a comment');

const PAGE_PICTURE = html`<svg class="bm-empty-page" viewBox="0 0 40 48" aria-hidden="true"><rect x="4" y="2" width="32" height="44" rx="3"/>
<path d="M11 13h18M11 19h18M11 25h12"/><rect class="bm-empty-mark" x="9" y="29" width="22" height="7" rx="2"/></svg>`;

export function createBookmarkCards({ els, stores, getPdfKey, locateQuote }) {
  const { bmList: listEl, bmHelper: helper, bmCount: count } = els;
  const openComments = new Set();
  let pop = null;

  const bookmarks = () => (getPdfKey() ? stores.commentsOf(getPdfKey()).bookmarks : []);
  const bookmarkOf = (id) => bookmarks().find((b) => b.id === id) ?? null;

  function paletteMarkup(b) {
    return html`<div class="bm-pop bm-palette" role="group" aria-label="Reaction">${REACTIONS.map((r) => html`<button type="button" class="bm-reaction"
data-reaction="${r.key}" aria-pressed="${String(r.key === b.reaction)}">${icon(r.key === b.reaction ? r.chosen : r.icon)}<span>${r.label}</span></button>`)}</div>`;
  }

  function tagsMarkup(b) {
    const known = stores.knownTags();
    const own = b.tag && !known.some((t) => t === b.tag) ? [b.tag] : [];
    const row = (tag, forgettable) => html`<span class="bm-tag-row"><button type="button" class="bm-tag-pick" data-tag="${tag}" aria-pressed="${String(tag === b.tag)}">${tag}</button>
${forgettable ? html`<button type="button" class="btn-icon bm-tag-forget" data-tag="${tag}" title="Take “${tag}” off your list" aria-label="Take “${tag}” off your list">${icon('x')}</button>` : ''}</span>`;
    return html`<div class="bm-pop bm-tags" role="group" aria-label="Tag">
<div class="bm-tag-list">${own.map((t) => row(t, false))}${known.map((t) => row(t, true))}</div>
<input type="text" class="field bm-tag-new" maxlength="40" placeholder="New tag…" aria-label="New tag">
${b.tag ? html`<button type="button" class="btn-ghost btn-sm bm-tag-clear">Remove the tag</button>` : ''}</div>`;
  }

  function cardMarkup(b) {
    const reaction = reactionOf(b.reaction);
    const hasComment = b.comment !== '' || openComments.has(b.id);
    return html`<article class="bm-card${b.reaction ? ` bm-r-${b.reaction}` : ''}" data-id="${b.id}">
<button type="button" class="bm-quote" title="Show in the manuscript">“${b.quote}”</button>
${hasComment ? html`<textarea class="field bm-comment" rows="1" placeholder="Add a comment…" aria-label="Comment">${b.comment}</textarea>` : ''}
<div class="bm-meta">${b.reaction ? html`<button type="button" class="bm-chip bm-react-chip" title="Change the reaction">${reaction ? icon(reaction.chosen) : ''}<span>${reaction?.label ?? b.reaction}</span></button>` : ''}
${b.tag ? html`<button type="button" class="bm-chip bm-tag-chip" title="Change the tag">${icon('tag')}<span>${b.tag}</span></button>` : ''}
${b.page !== null ? html`<span class="bm-page">p. ${b.page}</span>` : ''}
<span class="bm-tools">${b.reaction ? '' : tool('bm-react', 'emoji-smile', 'React')}${b.tag ? '' : tool('bm-add-tag', 'tag', 'Add a tag')}${hasComment ? '' : commentTool()}${tool('bm-delete', 'trash3', 'Delete the bookmark')}</span></div>
${pop?.id === b.id ? (pop.kind === 'react' ? paletteMarkup(b) : tagsMarkup(b)) : ''}</article>`;
  }

  function draw() {
    const ms = getPdfKey();
    const list = bookmarks();
    count.textContent = String(list.length);
    count.hidden = list.length === 0;
    listEl.hidden = list.length === 0;
    helper.hidden = list.length > 0;
    if (!ms) helper.textContent = 'Open a manuscript to bookmark passages.';
    else setHtml(helper, html`${PAGE_PICTURE}<span>Select a <mark class="bm-hl">passage in the manuscript</mark>, then choose <b>Bookmark</b> to keep it here with your reaction and comment.</span>`);
    setHtml(listEl, html`${list.map(cardMarkup)}`);
    listEl.querySelectorAll('.bm-comment').forEach(growField);
  }

  function redrawCard(id) {
    const old = listEl.querySelector(`.bm-card[data-id="${CSS.escape(id)}"]`);
    const b = bookmarkOf(id);
    if (!old || !b) {
      draw();
      return null;
    }
    const card = elementOf(cardMarkup(b));
    old.replaceWith(card);
    card.querySelectorAll('.bm-comment').forEach(growField);
    return card;
  }

  function closePop() {
    if (!pop) return;
    const { id } = pop;
    pop = null;
    redrawCard(id);
  }

  function togglePop(id, kind) {
    const previous = pop;
    pop = previous?.id === id && previous.kind === kind ? null : { id, kind };
    if (previous && previous.id !== id) redrawCard(previous.id);
    const card = redrawCard(id);
    if (pop) card?.querySelector(kind === 'tag' ? '.bm-tag-new' : '.bm-reaction[aria-pressed="true"]')?.focus();
  }

  const update = (id, fields) => stores.updateBookmark(getPdfKey(), id, fields);

  function setTag(id, tag) {
    pop = null;
    update(id, { tag });
    redrawCard(id);
  }

  // A typed tag reuses a known one of any case, else joins the list.
  function newTag(id, typed) {
    const tag = tagText(typed);
    if (tag === '') return;
    const known = stores.knownTags();
    const same = known.find((t) => t.toLowerCase() === tag.toLowerCase());
    if (!same) stores.saveTags([...known, tag]);
    setTag(id, same ?? tag);
  }

  async function remove(id, card) {
    const b = bookmarkOf(id);
    if (!b) return;
    if (b.comment.trim() !== '') {
      const yes = await confirmDialog({ title: 'Delete this bookmark?', body: 'Its comment is deleted with it.', action: 'Delete', danger: true });
      if (!yes) return;
    }
    const gone = () => {
      stores.removeBookmark(getPdfKey(), id);
      openComments.delete(id);
      if (pop?.id === id) pop = null;
      draw();
    };
    if (prefersReducedMotion()) {
      gone();
      return;
    }
    card.classList.add('is-leaving');
    setTimeout(gone, LEAVE_MS);
  }

  listEl.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    const card = target?.closest('.bm-card');
    if (!card) return;
    const { id } = card.dataset;
    const b = bookmarkOf(id);
    if (!b) return;
    if (target.closest('.bm-quote')) locateQuote?.(b.quote, b.page);
    else if (target.closest('.bm-react-chip, .bm-react')) togglePop(id, 'react');
    else if (target.closest('.bm-tag-chip, .bm-add-tag')) togglePop(id, 'tag');
    else if (target.closest('.bm-add-comment')) {
      openComments.add(id);
      redrawCard(id)?.querySelector('.bm-comment')?.focus();
    } else if (target.closest('.bm-delete')) remove(id, card);
    else if (target.closest('.bm-reaction')) {
      pop = null;
      update(id, { reaction: target.closest('.bm-reaction').dataset.reaction });
      redrawCard(id);
    } else if (target.closest('.bm-tag-pick')) setTag(id, target.closest('.bm-tag-pick').dataset.tag);
    else if (target.closest('.bm-tag-forget')) {
      const tag = target.closest('.bm-tag-forget').dataset.tag;
      stores.saveTags(stores.knownTags().filter((t) => t !== tag));
      redrawCard(id);
    } else if (target.closest('.bm-tag-clear')) setTag(id, '');
  });

  listEl.addEventListener('input', (event) => {
    const area = event.target;
    if (!(area instanceof HTMLTextAreaElement) || !area.classList.contains('bm-comment')) return;
    update(area.closest('.bm-card').dataset.id, { comment: area.value });
    growField(area);
  });

  listEl.addEventListener('focusout', (event) => {
    const area = event.target;
    if (!(area instanceof HTMLTextAreaElement) || !area.classList.contains('bm-comment') || area.value !== '') return;
    const card = area.closest('.bm-card');
    openComments.delete(card.dataset.id);
    // Changed in place, so that a click on another part of the card still lands.
    area.remove();
    card.querySelector('.bm-delete')?.before(elementOf(commentTool()));
  });

  listEl.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && pop) {
      event.stopPropagation();
      closePop();
    } else if (event.key === 'Enter' && event.target instanceof HTMLInputElement && event.target.classList.contains('bm-tag-new')) {
      event.preventDefault();
      newTag(event.target.closest('.bm-card').dataset.id, event.target.value);
    }
  });

  document.addEventListener('mousedown', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (pop && !target?.closest(`.bm-pop, ${OPENERS}`)) closePop();
  }, true);

  // A new bookmark's card, marked and scrolled into view.
  function reveal(id) {
    const card = listEl.querySelector(`.bm-card[data-id="${CSS.escape(id)}"]`);
    if (!card) return;
    flashClasses(card, ['is-new'], FLASH_MS);
    card.scrollIntoView({ behavior: scrollBehavior(), block: 'nearest' });
  }

  return {
    draw,
    reveal,
    // A manuscript change closes what was open on the last one.
    reset() {
      openComments.clear();
      pop = null;
      draw();
    },
  };
}
