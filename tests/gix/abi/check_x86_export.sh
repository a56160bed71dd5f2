#!/bin/sh
# Checks that a 32-bit plug-in library exports gix_CreateInstance by its plain
# name, as every host looks it up (not as the stdcall name gix_CreateInstance@12).
#   check_x86_export.sh OBJDUMP LIBRARY
objdump=$1
library=$2
if [ ! -f "$library" ]; then
  echo "missing $library: build the x86 configuration first (scripts/build x86)" >&2
  exit 1
fi
# Read in the C locale: a Japanese one translates "file format".
headers=$(LC_ALL=C "$objdump" -p "$library") || exit 1
if ! printf '%s\n' "$headers" | grep -q 'file format pei-i386'; then
  echo "$library is not a 32-bit library" >&2
  exit 1
fi
# The export table's name list: "[   1] gix_CreateInstance".
exports=$(printf '%s\n' "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
printf '%s\n' "$exports"
if ! printf '%s\n' "$exports" | grep -Eq '\] gix_CreateInstance$'; then
  echo "gix_CreateInstance is not exported undecorated" >&2
  exit 1
fi
echo "gix_CreateInstance exported undecorated"
