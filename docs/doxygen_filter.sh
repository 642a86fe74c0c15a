#!/bin/sh
# Headers open with "/** @file What the file is for */". Doxygen takes the first word after @file
# as the file's name, so the name is put in front of the words; the line count stays the same.
exec sed "1s|^/\*\* @file |/** @file $(basename "$1") |" "$1"
