# What the Linux and the Windows end-to-end tests do alike with the running viewer; source it
# from bash after x-session.sh. The caller sets "work" (with the viewer's folder "$work/out"),
# "sources" (the images camsim sends, in order) and a function "fail".

key() { xdotool key --clearmodifiers --delay 80 "$@"; }
count_images() { find "$work/out" -name 'Moravik_*.jpg' | wc -l; }

# With the port open and the focus on Open: Snapshot brings exactly one image, then Video at
# least six more (over lost requests, which the viewer repeats after a stall of two seconds),
# and unticking it stops them, stall repeats included. Sets "settled" to the number of images
# saved.
snapshot_then_video() {
    key Tab space
    wait_for 150 test -s "$work/out/Moravik_0.jpg" || fail "the snapshot was not saved"
    sleep 1
    [ "$(count_images)" -eq 1 ] || fail "a snapshot saved $(count_images) images"
    key Tab space
    wait_for 400 sh -c "[ \$(find '$work/out' -name 'Moravik_*.jpg' | wc -l) -ge 7 ]" ||
        fail "video mode saved only $(count_images) images"
    grep -q '^request 4 ignored' "$work/camsim.log" ||
        fail "camsim lost no request, so no stall was made up for"
    key space
    sleep 1.5
    settled=$(count_images)
    sleep 2.5
    [ "$(count_images)" -eq "$settled" ] || fail "images kept coming after video was turned off"
}

# Every saved image, byte for byte, in the order camsim sent them.
check_saved_in_order() {
    local n expected
    for ((n = 0; n < settled; n++)); do
        expected=${sources[$((n % ${#sources[@]}))]}
        cmp -s "$work/out/Moravik_$n.jpg" "$expected" || fail "Moravik_$n.jpg differs from $expected"
    done
}

# The colour of one pixel of an image file, as #RRGGBB.
pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1; }

# Whether two #RRGGBB colours differ by at most 40 in each channel (JPEG and scaling blur them).
close_enough() {
    local a=$1 b=$2 k x y
    for k in 1 3 5; do
        x=$((16#${a:$k:2})) y=$((16#${b:$k:2}))
        [ $(((x - y) * (x - y))) -le 1600 ] || return 1
    done
}
