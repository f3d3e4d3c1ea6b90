// The contents pane tucked away: hidden in a wide window at the user's wish, and in a narrow one
// always, where the toggle (or Ctrl+Alt+S) floats it over the manuscript for a moment.
import { isMac } from './platform.js';
import { browserStorage } from './storage.js';

export const TOC_HIDDEN_KEY = 'vt_doriv_toc_hidden_v1';
const NARROW = '(max-width: 1080px)';
const CLOSE_AFTER_CHOICE_MS = 120;

// The shortcut: Option and Command with S on a Mac, Ctrl and Alt with S elsewhere; never Shift.
export function isFlipKey(event, mac = isMac()) {
  if (event.code !== 'KeyS' || event.shiftKey || !event.altKey) return false;
  return mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}

export function createContentsTuck({ workspace, pane, toggle, toc, isEnabled = () => true, storage = browserStorage(), mac = isMac() }) {
  const narrow = window.matchMedia(NARROW);
  const key = mac ? '⌥⌘S' : 'Ctrl+Alt+S';
  let floating = false;

  const hiddenByUser = () => {
    try {
      return storage?.getItem(TOC_HIDDEN_KEY) === '1';
    } catch {
      return false;
    }
  };
  const isTucked = () => isEnabled() && (narrow.matches || hiddenByUser());

  function apply() {
    const tucked = isTucked();
    if (!tucked) floating = false;
    workspace.classList.toggle('toc-tucked', tucked);
    workspace.classList.toggle('toc-floating', tucked && floating);
    if (!toggle) return;
    toggle.hidden = !isEnabled();
    toggle.setAttribute('aria-expanded', String(isEnabled() && (!tucked || floating)));
    toggle.title = floating ? 'Close the contents (Esc)' : tucked ? `Show the contents (${key})` : `Hide the contents (${key})`;
    toggle.setAttribute('aria-label', toggle.title);
  }

  function setFloating(on, { focus = false } = {}) {
    floating = on;
    apply();
    if (on && focus) toc?.querySelector('.toc-item')?.focus();
  }

  function flip({ keyboard = false } = {}) {
    if (!isEnabled()) return;
    if (narrow.matches) {
      setFloating(!floating, { focus: keyboard });
      return;
    }
    try {
      storage?.setItem(TOC_HIDDEN_KEY, hiddenByUser() ? '0' : '1');
    } catch {
      // the wish holds only until the next redraw
    }
    apply();
  }

  toggle?.addEventListener('click', (event) => flip({ keyboard: event.detail === 0 }));
  document.addEventListener('keydown', (event) => {
    if (workspace.hidden) return;
    if (isFlipKey(event, mac)) {
      event.preventDefault();
      flip({ keyboard: true });
    } else if (event.key === 'Escape' && floating) {
      setFloating(false);
    }
  });
  document.addEventListener('pointerdown', (event) => {
    if (!floating || !(event.target instanceof Node)) return;
    if (pane?.contains(event.target) || toggle?.contains(event.target)) return;
    setFloating(false);
  }, true);
  toc?.addEventListener('click', (event) => {
    const item = event.target instanceof Element ? event.target.closest('.toc-item') : null;
    if (!floating || !item || item.closest('.toc-fold')) return;
    setTimeout(() => {
      if (floating) setFloating(false);
    }, CLOSE_AFTER_CHOICE_MS);
  });
  narrow.addEventListener('change', () => {
    floating = false;
    apply();
  });

  return { apply, flip, isTucked };
}
