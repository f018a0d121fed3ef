#!/bin/sh
# Turns a symbol list (one symbol per line, CRLF allowed, empty lines skipped) into
# the XML document that trim.xsl reads: <symbols><s>SYMBOL</s>...</symbols>.
# Usage: list2xml.sh LIST > LIST.xml
printf '<symbols>\n'
sed -e 's/\r$//' -e '/^$/d' -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' \
    -e 's/.*/<s>&<\/s>/' "$1"
printf '</symbols>\n'
