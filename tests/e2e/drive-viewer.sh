# What the Linux and the Windows end-to-end tests do alike with the running viewer; source it
# from bash after x-session.sh. The caller sets "work" (with the viewer's folder "$work/out"),
# "sources" (the images camsim sends, in order).

# Says why the test failed, with camsim's and the viewer's logs (and, with MORAVIK_E2E_SHOT
# set, a screenshot there), and ends it.
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/camsim.log" ] && sed 's/^/camsim: /' "$work/camsim.log" >&2
    [ -f "$work/viewer.log" ] && sed 's/^/viewer: /' "$work/viewer.log" >&2
    [ -n "${MORAVIK_E2E_SHOT:-}" ] && [ -n "${DISPLAY:-}" ] && import -window root "$MORAVIK_E2E_SHOT"
    exit 1
}

key() { xdotool key --clearmodifiers --delay 80 "$@"; }

# Waits up to $1 seconds for the viewer's window to show and gives it the focus. Sets "window".
focus_viewer_window() {
    window=$(timeout "$1" xdotool search --sync --onlyvisible --name '^Moravik_BT$' | head -n 1)
    [ -n "$window" ] || fail "the viewer's window did not appear"
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
}

# Linux: starts the viewer in "$work/out", then camsim with the given options on a pseudo-terminal
# it links into /dev while the window is open, picks camsim's entry, which has come into the port
# list meanwhile, and opens it, leaving the focus on Open. Sets "viewer_pid" and "window".
start_camsim_and_open() {
    # The rate the test picks is kept in the test's folder, not in the user's settings.
    mkdir -p "$work/out" "$work/config"
    (cd "$work/out" && XDG_CONFIG_HOME="$work/config" exec "$viewer" -some-argument \
        >"$work/viewer.log" 2>&1) &
    viewer_pid=$!
    pids+=($viewer_pid)
    focus_viewer_window 20

    "$camsim" "$@" >"$work/camsim.log" 2>&1 &
    pids+=($!)
    wait_for 100 grep -q '^port list entry: COM' "$work/camsim.log" ||
        fail "camsim gave no port entry"
    local entry index=-1 i
    entry=$(sed -n 's/^port list entry: //p' "$work/camsim.log")
    # The list is sorted as text, ignoring case, the way the viewer's list is.
    local listed
    mapfile -t listed < <("$camsim" --list-ports | LC_ALL=C sort -f)
    for i in "${!listed[@]}"; do [ "${listed[$i]}" = "$entry" ] && index=$i; done
    [ "$index" -ge 0 ] || fail "camsim's entry $entry is not among: ${listed[*]}"
    # The viewer reads /dev again once it has been quiet for a moment.
    sleep 1

    # Focus starts in the port list: pick the camera's entry with the arrow keys, its rate, then
    # Open.
    key Home
    for ((i = 0; i <= index; i++)); do key Down; done
    pick_rate 921600
    tick_record_video
    key Tab space
    wait_for_open
}

# Waits for the title to say that the port is open.
wait_for_open() {
    wait_for_title 100 "^$port_re open\$" || fail "the port did not open; the title reads \"$(title)\""
}

# Picks a rate for the selected port as a user does: the window menu (open_window_menu, which
# the caller defines for its platform), its "Baud rate" item by the access key, then the rate
# with the arrow keys, the lowest rate first. The focus goes back where it was.
pick_rate() {
    local rates=(9600 19200 38400 57600 115200 230400 460800 921600 1000000 1500000 2000000 3000000)
    local i n=-1
    for i in "${!rates[@]}"; do [ "${rates[$i]}" = "$1" ] && n=$i; done
    [ "$n" -ge 0 ] || fail "the window menu offers no rate $1"
    open_window_menu
    sleep 0.5
    key b
    sleep 0.3
    for ((i = 0; i < n; i++)); do key Down; done
    [ -n "${MORAVIK_E2E_RATE_SHOT:-}" ] && import -window root "$MORAVIK_E2E_RATE_SHOT"
    key Return
    sleep 0.3
}

# Ticks "Record video" as a user does: the window menu, then the item (choose_record_item and
# close_window_menu, which the caller defines for its platform). Video's next run is then
# filmed. The focus goes back where it was.
tick_record_video() {
    open_window_menu
    sleep 0.5
    choose_record_item
    sleep 0.3
    # The menu once more, for a picture of the tick.
    if [ -n "${MORAVIK_E2E_RECORD_SHOT:-}" ]; then
        open_window_menu
        sleep 0.5
        import -window root "$MORAVIK_E2E_RECORD_SHOT"
        close_window_menu
        sleep 0.3
    fi
}

# Every time the viewer asked, camsim's terminal ran at $1 baud, the reconnected port's included.
check_line_rate() {
    grep -q "^viewer asks at $1 baud" "$work/camsim.log" || fail "camsim never saw the viewer ask"
    ! grep '^viewer asks at' "$work/camsim.log" | grep -qv "at $1 baud" ||
        fail "the viewer asked at another rate than $1: $(grep '^viewer asks at' "$work/camsim.log")"
}
count_images() { find "$work/out" -name 'Moravik_*.jpg' | wc -l; }

# The port as the title names it: its entry in the port list, "COM3" or "COM3 (ttyUSB0)".
port_re='COM[0-9]+( \([^)]*\))?'

# The window's title, which says where the link stands.
title() { xdotool getwindowname "$window" 2>/dev/null || true; }

# Waits up to $1 tenths of a second for the title to match the pattern $2.
wait_for_title() {
    local i
    for ((i = 0; i < $1; i++)); do
        [[ "$(title)" =~ $2 ]] && return 0
        sleep 0.1
    done
    return 1
}

# With the port open and the focus on Open: Snapshot brings exactly one image, then Video at
# least six more (over lost requests, which the viewer repeats after a stall of two seconds, and
# over a drop of the link: camsim, started with --hang-up-after and --return-after, hangs its
# terminal up during video and comes back a second later, and the viewer says so in its title
# and opens the port again by itself), and unticking it stops them, stall repeats included.
# Sets "settled" to the number of images saved.
snapshot_then_video() {
    key Tab space
    wait_for 150 test -s "$work/out/Moravik_0.jpg" || fail "the snapshot was not saved"
    [[ "$(title)" =~ ^$port_re\ open$ ]] || fail "the title reads \"$(title)\""
    sleep 1
    [ "$(count_images)" -eq 1 ] || fail "a snapshot saved $(count_images) images"
    key Tab space
    # Record video is ticked: the film goes on over the drop, and its length shows.
    wait_for_title 150 "^$port_re lost, retry at [0-9:]+, rec [0-9]+:[0-9]{2}\$" ||
        fail "the drop of the link did not show; the title reads \"$(title)\""
    [ -n "${MORAVIK_E2E_LOST_SHOT:-}" ] && import -window root "$MORAVIK_E2E_LOST_SHOT"
    grep -q '^hung up the terminal' "$work/camsim.log" || fail "the title says lost, camsim did not drop"
    wait_for_title 150 "^$port_re: [0-9.]+ images/s" ||
        fail "the link did not come back; the title reads \"$(title)\""
    local back
    back=$(count_images)
    wait_for 400 sh -c "[ \$(find '$work/out' -name 'Moravik_*.jpg' | wc -l) -ge $((back + 3)) ]" ||
        fail "video did not go on after the link came back ($(count_images) images)"
    wait_for 400 sh -c "[ \$(find '$work/out' -name 'Moravik_*.jpg' | wc -l) -ge 7 ]" ||
        fail "video mode saved only $(count_images) images"
    grep -q '^request 4 ignored' "$work/camsim.log" ||
        fail "camsim lost no request, so no stall was made up for"
    [ -n "${MORAVIK_E2E_VIDEO_SHOT:-}" ] && import -window root "$MORAVIK_E2E_VIDEO_SHOT"
    key space
    sleep 1.5
    settled=$(count_images)
    sleep 2.5
    [ "$(count_images)" -eq "$settled" ] || fail "images kept coming after video was turned off"
}

# Every saved image, byte for byte, in the order camsim sent them; the image the drop of the
# link cut off, and only that one, may be missing from the sequence.
check_saved_in_order() {
    local n k=0 skipped=0 expected
    for ((n = 0; n < settled; n++)); do
        expected=${sources[$((k % ${#sources[@]}))]}
        if ! cmp -s "$work/out/Moravik_$n.jpg" "$expected" && [ "$skipped" -eq 0 ]; then
            skipped=1
            k=$((k + 1))
            expected=${sources[$((k % ${#sources[@]}))]}
        fi
        cmp -s "$work/out/Moravik_$n.jpg" "$expected" || fail "Moravik_$n.jpg differs from $expected"
        k=$((k + 1))
    done
}

# The film of the Video run that snapshot_then_video made with Record video ticked: the newest
# Moravik_<n>.avi in "$work/out", with its table beside it, read by real readers. ffprobe sees
# the first picture's size and a packet for each row; ffmpeg's stream copy gives back each row's
# saved JPEG byte for byte. The rows are every picture Video saved, in order: from the one after
# the snapshot to the last saved, which alone may be missing, as a picture still on its way when
# Video was unticked is saved after the film has ended. The drop of the link shows as one
# reconnection.
check_film() {
    local film table rows=() fields=() files=() reconnects=0 n k probe want
    film=$(find "$work/out" -maxdepth 1 -name 'Moravik_*.avi' -printf '%f\n' |
        sed -n 's/^Moravik_\([0-9]\+\)\.avi$/\1/p' | sort -n | tail -n 1)
    [ -n "$film" ] || fail "no film was recorded"
    film="$work/out/Moravik_$film.avi"
    table=${film%.avi}.csv
    [ -f "$table" ] || fail "no table beside $film"
    want=picture,file,tick,shown_at_s,arrived_at_s,wall_clock_utc,bytes,width,height
    want+=,cut_images,reconnects,note
    [ "$(head -n 1 "$table" | tr -d '\r')" = "$want" ] ||
        fail "$table starts with \"$(head -n 1 "$table")\""
    mapfile -t rows < <(tail -n +2 "$table" | tr -d '\r')
    [ ${#rows[@]} -gt 0 ] || fail "$table has no rows"
    for k in "${!rows[@]}"; do
        IFS=, read -ra fields <<<"${rows[$k]}"
        # read drops the empty note at the end of a row
        [ ${#fields[@]} -eq 11 ] || fail "row $((k + 1)) of $table: ${rows[$k]}"
        files+=("${fields[1]}")
        reconnects=$((reconnects + fields[10]))
    done
    for k in "${!files[@]}"; do
        [ "${files[$k]}" -eq $((k + 1)) ] || fail "the film's pictures are files ${files[*]}"
    done
    n=${#files[@]}
    [ "$n" -ge $((settled - 2)) ] || fail "the film has files ${files[*]} of 1..$((settled - 1))"
    [ "$reconnects" -eq 1 ] || fail "the table counts $reconnects reconnections"

    probe=$(ffprobe -v error -select_streams v:0 -count_packets \
        -show_entries stream=codec_name,width,height,nb_read_packets -of csv=p=0 "$film" \
        2>"$work/ffprobe.log") || fail "ffprobe: $(cat "$work/ffprobe.log")"
    [ ! -s "$work/ffprobe.log" ] || fail "ffprobe: $(cat "$work/ffprobe.log")"
    want="mjpeg,$(identify -format '%w,%h' "$work/out/Moravik_${files[0]}.jpg"),$n"
    [ "$probe" = "$want" ] || fail "ffprobe reads $probe (codec,width,height,packets), not $want"

    mkdir "$work/film"
    ffmpeg -nostdin -v error -i "$film" -c:v copy -fps_mode passthrough -f image2 \
        "$work/film/%d.jpg" 2>"$work/ffmpeg.log" || fail "ffmpeg: $(cat "$work/ffmpeg.log")"
    [ ! -s "$work/ffmpeg.log" ] || fail "ffmpeg: $(cat "$work/ffmpeg.log")"
    [ "$(find "$work/film" -name '*.jpg' | wc -l)" -eq "$n" ] ||
        fail "ffmpeg took $(find "$work/film" -name '*.jpg' | wc -l) pictures out of $n"
    for k in "${!files[@]}"; do
        cmp -s "$work/film/$((k + 1)).jpg" "$work/out/Moravik_${files[$k]}.jpg" ||
            fail "the film's picture $((k + 1)) differs from Moravik_${files[$k]}.jpg"
    done
    film_pictures=$n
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
