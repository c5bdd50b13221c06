#!/bin/sh
# help2man runs this with "--help": it prints the help of the console tool $ZR_MAN_PROGRAM as a
# usage line of the command $ZR_MAN_COMMAND and an indented option list, the form help2man lays out
# as the page's synopsis and options.
set -eu
[ "$1" = "--help" ] || exit 1
help=$(QT_QPA_PLATFORM=offscreen "$ZR_MAN_PROGRAM" --help)
printf '%s\n' "$help" | sed -e "1s/^ *\(.*\) , possible options:\$/Usage: $ZR_MAN_COMMAND \1\n\nOptions:/" \
  -e 's/^--/  --/' -e 's/^Tasks for /\n&/'
