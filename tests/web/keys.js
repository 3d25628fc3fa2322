// keys.js - the keyboard's start, for a page of any driver (evaluate and
// keyboard only): the page's answer to its message is a button that has the
// focus, and the key given (Z, Enter, Space) presses it.
'use strict';
const assert = require('node:assert');

async function startByKey(page, key) {
  const focused = await page.evaluate(() => {
    const el = document.activeElement;
    return el && {tag: el.tagName, id: el.id, text: el.textContent};
  });
  assert.ok(focused && focused.tag === 'BUTTON' && focused.id === 'answer',
            `the page's button does not have the focus: ${JSON.stringify(focused)}`);
  await page.keyboard.down(key);
  await page.keyboard.up(key);
}

module.exports = {startByKey};
