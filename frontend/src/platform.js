// The words and key labels that name the desktop. The page's texts are written as a Mac shows
// them ("this Mac", "⌘1"); on any other desktop they name "this computer" and the Ctrl key. Only
// the page's own texts go through here, never a manuscript's.

const MAC = /\bmac|iphone|ipad/i;
const MACHINE = /\b([Tt]his|[Tt]he) Mac\b/g;
const MODIFIER = /[⌘⌥⇧]/g;
const MODIFIER_WORDS = { '⌘': 'Ctrl+', '⌥': 'Alt+', '⇧': 'Shift+' };

export function isMac(nav = globalThis.navigator) {
  const platform = nav?.userAgentData?.platform || nav?.platform || nav?.userAgent || '';
  return MAC.test(platform);
}

export function platformText(text, mac = isMac()) {
  const value = String(text ?? '');
  if (mac) return value;
  return value.replace(MACHINE, '$1 computer').replace(MODIFIER, (symbol) => MODIFIER_WORDS[symbol]);
}

// The label of a shortcut with the command key: "⌘5" on a Mac, "Ctrl+5" elsewhere.
export const keyLabel = (key, mac = isMac()) => platformText(`⌘${key}`, mac);

// The page's markup as it came: every text and attribute under root, scripts and styles apart.
export function localizePage(root = document.body, mac = isMac()) {
  if (mac || !root) return;
  const doc = root.ownerDocument ?? root;
  const texts = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (/^(SCRIPT|STYLE)$/.test(node.parentNode?.nodeName ?? '')
      ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
  for (let node = texts.nextNode(); node; node = texts.nextNode()) {
    const text = platformText(node.data, false);
    if (text !== node.data) node.data = text;
  }
  for (const element of [root, ...root.querySelectorAll('*')]) {
    for (const attribute of element.attributes ?? []) {
      const text = platformText(attribute.value, false);
      if (text !== attribute.value) attribute.value = text;
    }
  }
}
