// Disclosure and reveal motion on the browser's animation facility; under reduced motion only
// the end state is set.

export const EASE = 'cubic-bezier(.2,.7,.2,1)';
export const OPEN_MS = 260;
export const CLOSE_MS = 200;
const CHILD_FADE_OUT_MS = CLOSE_MS * 0.8;

export function prefersReducedMotion() {
  try {
    return window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

// At most one running animation per element; a new one cancels the old, and the old one's
// clean-up runs at once so it cannot undo the new one's overflow later.
const running = new WeakMap();

function stop(element) {
  running.get(element)?.();
}

function play(element, animations, onFinish) {
  const overflow = element.style.overflow;
  let ended = false;
  const cleanUp = () => {
    if (ended) return;
    ended = true;
    for (const a of animations) a.cancel();
    element.style.overflow = overflow;
    if (running.get(element) === cleanUp) running.delete(element);
  };
  running.set(element, cleanUp);
  element.style.overflow = 'hidden';
  animations[0].finished.then(
    () => {
      if (ended) return;
      onFinish();
      cleanUp();
    },
    () => {},
  );
}

function px(value) {
  return parseFloat(value) || 0;
}

function ownSummary(details) {
  return details.querySelector(':scope > summary');
}

export function toggleDetails(details, open) {
  if (prefersReducedMotion()) {
    stop(details);
    details.open = open;
    return;
  }
  const start = details.getBoundingClientRect().height;
  stop(details);
  details.open = true;
  const summary = ownSummary(details);
  let end = details.getBoundingClientRect().height;
  if (!open) {
    const cs = getComputedStyle(details);
    end = (summary ? summary.getBoundingClientRect().height : 0)
      + px(cs.paddingTop) + px(cs.paddingBottom) + px(cs.borderTopWidth) + px(cs.borderBottomWidth);
  }
  const height = details.animate([{ height: `${start}px` }, { height: `${end}px` }], {
    duration: open ? OPEN_MS : CLOSE_MS,
    easing: EASE,
  });
  const fades = [...details.children]
    .filter((child) => child !== summary)
    .map((child) => child.animate(
      open ? [{ opacity: 0 }, { opacity: 1 }] : [{ opacity: 1 }, { opacity: 0 }],
      { duration: open ? OPEN_MS : CHILD_FADE_OUT_MS, easing: 'ease', fill: open ? 'none' : 'forwards' },
    ));
  play(details, [height, ...fades], () => {
    if (!open) details.open = false;
  });
}

export function slideReveal(element, show) {
  if (prefersReducedMotion()) {
    stop(element);
    element.hidden = !show;
    return;
  }
  stop(element);
  if (show) element.hidden = false;
  const cs = getComputedStyle(element);
  const h = element.getBoundingClientRect().height;
  const frames = [
    { height: '0px', opacity: 0, paddingTop: '0px', paddingBottom: '0px', marginTop: '0px', marginBottom: '0px' },
    {
      height: `${h}px`,
      opacity: 1,
      paddingTop: cs.paddingTop,
      paddingBottom: cs.paddingBottom,
      marginTop: cs.marginTop,
      marginBottom: cs.marginBottom,
    },
  ];
  const animation = element.animate(frames, {
    duration: show ? OPEN_MS : CLOSE_MS,
    easing: EASE,
    direction: show ? 'normal' : 'reverse',
  });
  play(element, [animation], () => {
    if (!show) element.hidden = true;
  });
}

export function installDetailsMotion(root = document) {
  root.addEventListener('click', (event) => {
    if (event.defaultPrevented || prefersReducedMotion()) return;
    const summary = event.target instanceof Element ? event.target.closest('summary') : null;
    const details = summary?.parentElement;
    if (!details || details.localName !== 'details' || details.hasAttribute('data-no-anim')) return;
    if (ownSummary(details) !== summary) return;
    event.preventDefault();
    toggleDetails(details, !details.open);
  });
}

// Smooth scrolling, unless the system asks for reduced motion.
export function scrollBehavior() {
  return prefersReducedMotion() ? 'auto' : 'smooth';
}

// Puts classes on an element for ms, restarting their animation when they are on already; an
// earlier flash's removal never cuts a later one short.
const flashes = new WeakMap();

export function flashClasses(element, classes, ms) {
  const earlier = flashes.get(element);
  if (earlier) {
    clearTimeout(earlier.timer);
    element.classList.remove(...earlier.classes);
  }
  element.classList.remove(...classes);
  void element.offsetWidth; // a new animation, not the running one
  element.classList.add(...classes);
  const timer = setTimeout(() => {
    element.classList.remove(...classes);
    flashes.delete(element);
  }, ms);
  flashes.set(element, { timer, classes });
}
