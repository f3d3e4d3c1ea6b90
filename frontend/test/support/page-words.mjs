// Run in the page: every text and attribute value of the document outside scripts and styles, the
// tips of the rail included, one per line.
export function pageWords() {
  const lines = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!/^(SCRIPT|STYLE)$/.test(node.parentNode.nodeName) && node.data.trim()) lines.push(node.data.trim());
  }
  for (const element of document.querySelectorAll('body, body *')) {
    if (/^(SCRIPT|STYLE)$/.test(element.nodeName)) continue;
    for (const attribute of element.attributes) lines.push(`${attribute.name}=${attribute.value}`);
  }
  return lines.join('\n').split('\n').filter(Boolean).join('\n');
}
