#!/usr/bin/env bash
# Draws the program's window icon (18 x 17) and the main window's picture (309 x 130) with
# ImageMagick, and renders the desktop's icon, drawn as app/desktop/org.jovabench.index.svg, at 48
# and 256 pixels with rsvg-convert (Debian's librsvg2-bin). The results are committed under
# app/resources and app/desktop; run this only to draw them anew.
set -euo pipefail
cd "$(dirname "$0")/../app/resources"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf

# The icon: an open index book, its pages ruled, on a transparent ground; 32 bits per pixel.
convert -size 18x17 xc:none \
    -fill '#1f4e79' -draw 'roundrectangle 0,1 17,16 2,2' \
    -fill '#fdfdf5' -draw 'rectangle 2,3 8,14' -draw 'rectangle 10,3 15,14' \
    -stroke '#8aa4bf' -draw 'line 3,6 7,6' -draw 'line 3,9 7,9' -draw 'line 3,12 7,12' \
    -draw 'line 11,6 14,6' -draw 'line 11,9 14,9' -draw 'line 11,12 14,12' \
    -stroke '#c0392b' -draw 'line 9,2 9,15' \
    PNG32:jov_icon.png

# The picture: a title plate with the program's name over a row of magazine spines.
convert -size 309x130 gradient:'#eef3f8'-'#c9d8e6' \
    -fill '#1f4e79' -draw 'rectangle 0,0 308,6' -draw 'rectangle 0,123 308,129' \
    -fill '#7a3b2e' -draw 'rectangle 14,70 27,116' \
    -fill '#2e6b4f' -draw 'rectangle 29,64 41,116' \
    -fill '#b8860b' -draw 'rectangle 43,74 55,116' \
    -fill '#1f4e79' -draw 'rectangle 57,60 70,116' \
    -fill '#8e2f5c' -draw 'rectangle 72,68 84,116' \
    -fill '#4a4a4a' -draw 'rectangle 86,72 98,116' \
    -fill '#5d4037' -draw 'rectangle 4,116 108,120' \
    -fill '#1f4e79' -font "$font" -pointsize 26 -annotate +118+52 'Jovabench' \
    -fill '#7a3b2e' -font "$serif" -pointsize 20 -annotate +120+82 'article index' \
    -fill '#4a4a4a' -font "$serif" -pointsize 11 -annotate +121+106 'query, maintain, import' \
    -quality 92 jov_picture.jpg
identify jov_icon.png jov_picture.jpg

cd ../desktop
for size in 48 256; do
    rsvg-convert --width "$size" --height "$size" --output "org.jovabench.index-$size.png" org.jovabench.index.svg
done
identify org.jovabench.index-48.png org.jovabench.index-256.png
