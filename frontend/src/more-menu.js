// The rail's More menu: the places and tools that do not fit on the rail. Keeps its own copy of
// the easing curve and the reduced-motion test, so that it depends on no other module.
const EASE = 'cubic-bezier(.2,.7,.2,1)';
const MARGIN = 8;

function reducedMotion() {
  try {
    return window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

const shown = (element) => !element.hidden;

// A separator shows only when the groups on both sides of it have a visible item.
function syncSeparators(menu) {
  const groups = [[]];
  const separators = [];
  for (const child of menu.children) {
    if (child.classList.contains('more-sep')) {
      separators.push(child);
      groups.push([]);
    } else {
      groups.at(-1).push(child);
    }
  }
  separators.forEach((sep, i) => {
    sep.hidden = !(groups[i].some(shown) && groups[i + 1].some(shown));
  });
}

export function createMoreMenu({ button, menu } = {}) {
  if (!button || !menu) return { syncActive() {}, close() {} };
  let state = 'closed';
  let closing = null;

  const items = () => [...menu.querySelectorAll('.more-item')].filter(shown);

  function place() {
    const b = button.getBoundingClientRect();
    menu.style.right = `${Math.max(MARGIN, window.innerWidth - b.left + 10)}px`;
    const top = Math.max(MARGIN, Math.min(b.top, window.innerHeight - menu.offsetHeight - MARGIN));
    menu.style.top = `${top}px`;
  }

  function onOutsidePress(event) {
    if (menu.contains(event.target) || button.contains(event.target)) return;
    close(false);
  }
  const onResize = () => close(false);

  function open() {
    closing?.cancel();
    closing = null;
    syncSeparators(menu);
    menu.hidden = false;
    place();
    state = 'open';
    button.setAttribute('aria-expanded', 'true');
    button.classList.add('is-open');
    document.addEventListener('pointerdown', onOutsidePress, true);
    window.addEventListener('resize', onResize);
    const visible = items();
    (visible.find((item) => item.classList.contains('active')) ?? visible[0])?.focus({ preventScroll: true });
    if (reducedMotion()) return;
    menu.animate([{ opacity: 0, transform: 'translateX(8px) scale(.96)' }, { opacity: 1, transform: 'none' }], {
      duration: 220, easing: EASE,
    });
    [...menu.children].filter(shown).forEach((child, n) => {
      child.animate([{ opacity: 0, transform: 'translateX(6px)' }, { opacity: 1, transform: 'none' }], {
        duration: 220, easing: EASE, delay: 40 + 30 * n, fill: 'backwards',
      });
    });
  }

  function close(returnFocus = false) {
    if (state !== 'open') return;
    button.setAttribute('aria-expanded', 'false');
    button.classList.remove('is-open');
    document.removeEventListener('pointerdown', onOutsidePress, true);
    window.removeEventListener('resize', onResize);
    if (returnFocus) button.focus();
    if (reducedMotion()) {
      state = 'closed';
      menu.hidden = true;
      return;
    }
    state = 'closing';
    closing = menu.animate([{ opacity: 1, transform: 'none' }, { opacity: 0, transform: 'translateX(6px) scale(.97)' }], {
      duration: 140, easing: 'ease-in',
    });
    const animation = closing;
    animation.finished.then(() => {
      if (closing !== animation) return;
      closing = null;
      state = 'closed';
      menu.hidden = true;
    }, () => {
      // Cancelled by a new open, which has taken over.
    });
  }

  function moveFocus(step) {
    const visible = items();
    if (visible.length === 0) return;
    const at = visible.indexOf(document.activeElement);
    visible[(at + step + visible.length) % visible.length].focus();
  }

  button.addEventListener('click', () => (state === 'open' ? close(false) : open()));
  button.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowLeft') return;
    event.preventDefault();
    if (state !== 'open') open();
  });
  menu.addEventListener('click', (event) => {
    if (event.target instanceof Element && event.target.closest('.more-item')) close(false);
  });
  menu.addEventListener('keydown', (event) => {
    const visible = items();
    const moves = {
      Escape: () => close(true),
      Tab: () => close(false),
      ArrowDown: () => moveFocus(1),
      ArrowUp: () => moveFocus(-1),
      Home: () => visible[0]?.focus(),
      End: () => visible.at(-1)?.focus(),
    };
    const move = moves[event.key];
    if (!move) return;
    if (event.key !== 'Tab') event.preventDefault();
    move();
  });

  return {
    syncActive() {
      button.classList.toggle('active', Boolean(menu.querySelector('.tab.active')));
    },
    close,
  };
}
