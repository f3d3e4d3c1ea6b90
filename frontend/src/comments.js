// The reader's own review material: the Comment place (notepad and bookmarks, with the floating
// toolbar over selections) and the Questions place (reviewer question sets and their AI check),
// over the stores of comment-stores.js, whose readers the results panel and the reports use.
import { installBookmarkToolbar } from './bookmark-toolbar.js';
import { createBookmarkCards } from './bookmark-cards.js';
import { growAll, notSavedNotice } from './comment-fields.js';
import { TAGS_KEY, commentStores, reactionLabel } from './comment-stores.js';
import { NOTES_KEY } from './forget-registry.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { flashClasses } from './motion.js';
import { createQuestionChecks } from './question-check.js';
import { createQuestionSets } from './question-sets.js';

const SAVE_AFTER_MS = 250;
const FLASH_MS = 2400;
const TABS = ['notes', 'bookmarks'];
const TAB_KEYS = { ArrowLeft: -1, ArrowRight: 1 };

export { reactionLabel };
export const {
  commentsOf, setNotepad, addBookmark, updateBookmark, removeBookmark, questionSets, saveSet, deleteSet,
  answersOf, setAnswer, answeredSets, knownTags, saveTags, checkedSets,
} = commentStores;

const byId = (id) => document.getElementById(id);

function commentTabs({ root, stores, onShow }) {
  const tabOf = (name) => root.querySelector(`#cmtTab-${name}`);
  let current = TABS[0];
  function select(name, { focus = false } = {}) {
    current = name;
    for (const tab of TABS) {
      const button = tabOf(tab);
      const on = tab === name;
      button?.classList.toggle('active', on);
      button?.setAttribute('aria-selected', String(on));
      button?.setAttribute('tabindex', on ? '0' : '-1');
      const page = root.querySelector(`#cmtPage-${tab}`);
      if (page) page.hidden = !on;
    }
    stores.setCommentTab(name);
    if (focus) tabOf(name)?.focus();
    onShow(name);
  }
  for (const tab of TABS) tabOf(tab)?.addEventListener('click', () => select(tab));
  root.querySelector('.cmt-tabs')?.addEventListener('keydown', (event) => {
    const at = TABS.indexOf(current);
    let next = null;
    if (event.key in TAB_KEYS) next = (at + TAB_KEYS[event.key] + TABS.length) % TABS.length;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = TABS.length - 1;
    if (next === null) return;
    event.preventDefault();
    select(TABS[next], { focus: true });
  });
  return { select };
}

function notepadOf({ area, status, stores, getPdfKey }) {
  let pending = null;

  function save() {
    if (!pending) return;
    const { ms, text } = pending;
    pending = null;
    clearTimeout(save.timer);
    const ok = stores.setNotepad(ms, text);
    status.classList.toggle('is-error', !ok);
    if (ok) {
      setHtml(status, html`${icon('check2')}<span>Saved</span>`);
      flashClasses(status, ['is-saved'], FLASH_MS);
    } else {
      status.textContent = 'Not saved';
    }
  }

  area.addEventListener('input', () => {
    const ms = getPdfKey();
    if (!ms) return;
    pending = { ms, text: area.value };
    status.classList.remove('is-error');
    status.textContent = 'Saving…';
    clearTimeout(save.timer);
    save.timer = setTimeout(save, SAVE_AFTER_MS);
  });

  return {
    // Keeps what was typed for the last manuscript before taking the new one's notes.
    load() {
      save();
      const ms = getPdfKey();
      area.disabled = !ms;
      area.placeholder = ms ? 'Notes on the whole manuscript…' : 'Open a manuscript to take notes.';
      area.value = ms ? stores.commentsOf(ms).notepad : '';
      status.textContent = '';
      status.classList.remove('is-error');
    },
  };
}

// Wires the two places; nothing without the Comment panel and its notepad.
export function mountComments({ pdfPages, articleView, getPdfKey, getCtx, locateQuote, activateCommentTab, onAsk, canAskNow, stores = commentStores }) {
  const panel = document.querySelector('[data-panel="comment"]');
  const area = byId('notepad');
  if (!panel || !area) return null;
  stores.removeObsolete();
  const els = {
    bmHelper: byId('bmHelper'), bmList: byId('bmList'), bmCount: byId('bmCount'),
    formCreateBtn: byId('formCreateBtn'), formEditor: byId('formEditor'), formList: byId('formList'),
  };
  const pdfKey = () => getPdfKey() ?? '';
  const cards = createBookmarkCards({ els, stores, getPdfKey: pdfKey, locateQuote });
  const notepad = notepadOf({ area, status: byId('notepadStatus'), stores, getPdfKey: pdfKey });
  const tabs = commentTabs({ root: panel, stores, onShow: () => growAll(panel) });
  const notice = notSavedNotice(panel.querySelector('.comments'));
  stores.onWrite((ok, key) => {
    if (key === NOTES_KEY || key === TAGS_KEY) notice(ok);
  });

  const questionsPanel = document.querySelector('[data-panel="questions"]');
  const checks = createQuestionChecks({ stores, getCtx, getPdfKey: pdfKey, locateQuote });
  const sets = els.formList && els.formEditor && els.formCreateBtn
    ? createQuestionSets({ els, stores, checks, getPdfKey: pdfKey, aiAvailable: () => typeof getCtx?.()?.llm?.chatComplete === 'function' })
    : null;

  installBookmarkToolbar({
    pdfPages,
    articleView,
    canAskNow: () => Boolean(canAskNow?.()),
    onAsk: (quote) => onAsk?.(quote),
    onBookmark({ quote, page }) {
      const ms = pdfKey();
      if (!ms) return;
      const bookmark = stores.addBookmark(ms, { quote, page });
      if (!bookmark) return;
      activateCommentTab?.();
      tabs.select('bookmarks');
      cards.draw();
      cards.reveal(bookmark.id);
    },
  });

  // Text areas grow to their content whenever their place comes into view.
  const observer = new IntersectionObserver((entries) => {
    for (const entry of entries) if (entry.isIntersecting) growAll(entry.target);
  });
  observer.observe(panel);
  if (questionsPanel) observer.observe(questionsPanel);

  function refresh() {
    notepad.load();
    cards.reset();
    sets?.refresh();
  }

  tabs.select(stores.commentTab());
  refresh();
  return { refresh };
}
