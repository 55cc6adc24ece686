#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the messages naming the menu entry's action for the virtual port
# name it as the desktop entry does in their language: in English by Name=, in
# Spanish by Name[es]=.
# Usage: check-action-names.sh DESKTOP_ENTRY ES_PO
set -euo pipefail
entry=$1 po=$2
# shellcheck source=../checks.sh
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

action_name() {
    sed -n '/^\[Desktop Action virtual-port\]/,/^\[/{s/^'"$1"'=//p}' "$entry"
}
english=$(action_name 'Name')
spanish=$(action_name 'Name\[es\]')
# The entry whose msgid names the action, msgid and msgstr each joined into one line;
# entries gettext keeps as obsolete (#~) are no message of the code's.
message=$(grep -v '^#~' "$po" | awk -v RS= '/action \\"/' |
    sed -n 's/^"\(.*\)"$/\1/p; s/^msg\(id\|str\) "\(.*\)"$/\n\2/p' | tr -d '\n' | sed 's/\\"/"/g')
if [ -z "$message" ]; then
    # Exit 77, a skip: the check is back as soon as a message names the action.
    echo "# no message of $po names the menu entry's virtual-port action: nothing to check"
    exit 77
fi
check "the entry names its virtual-port action in English and Spanish" \
    test -n "$english" -a -n "$spanish"
check "the English message names \"$english\"" grep -qF "action \"$english\"" <<<"$message"
check "the Spanish message names \"$spanish\"" grep -qF "acción \"$spanish\"" <<<"$message"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
