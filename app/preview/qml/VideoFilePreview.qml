pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Abrinak

// The player for video and audio: the local copy when there is one, else streamed
// from the preview address. Play/pause (also Space), the position with its time,
// the volume. Audio sits in a 200 px box, video in a centred square.
Item {
    id: root
    objectName: "videoFilePreview"
    property var entry
    property bool loading: true
    /// The player controls exist: the media loaded.
    property bool hasPlayer: false
    readonly property bool isAudio: entry ? entry.type === "audio" : false
    /// Loading gives up after this long without an answer from the media backend.
    readonly property int loadTimeoutMs: 20000
    focus: true

    MediaPreviewLoader {
        id: loader
        entry: root.entry
        onLoadingChanged: {
            if (loader.loading)
                return;
            if (loader.failed) {
                root._fail("the file has no address");
                return;
            }
            timeout.start();
            player.source = loader.source;
        }
    }

    function _fail(message: string) {
        console.log("Error initializing video player: " + message);
        player.stop();
        player.source = "";
        hasPlayer = false;
        loading = false;
    }

    function _time(ms: real): string {
        const s = Math.max(0, Math.floor(ms / 1000));
        const two = n => (n < 10 ? "0" : "") + n;
        const h = Math.floor(s / 3600);
        return (h > 0 ? h + ":" + two(Math.floor(s / 60) % 60) : Math.floor(s / 60)) + ":" + two(s % 60);
    }

    function togglePlay() {
        if (!hasPlayer)
            return;
        if (player.playbackState === MediaPlayer.PlayingState)
            player.pause();
        else
            player.play();
    }

    Keys.onSpacePressed: event => {
        togglePlay();
        event.accepted = true;
    }

    Timer {
        id: timeout
        interval: root.loadTimeoutMs
        onTriggered: if (root.loading) root._fail("the media did not load in time")
    }

    MediaPlayer {
        id: player
        videoOutput: videoOutput
        audioOutput: AudioOutput {
            id: audio
            volume: volumeSlider.value
        }
        // Also after loading: media that turns out unplayable gives way to the card.
        onErrorOccurred: (error, errorString) => root._fail(errorString.length > 0 ? errorString : "error " + error)
        onMediaStatusChanged: {
            if (!root.loading)
                return;
            if (mediaStatus === MediaPlayer.LoadedMedia || mediaStatus === MediaPlayer.BufferedMedia) {
                timeout.stop();
                root.hasPlayer = true;
                root.loading = false;
            } else if (mediaStatus === MediaPlayer.InvalidMedia) {
                root._fail("the media cannot be played");
            }
        }
    }

    Column {
        anchors.centerIn: parent
        visible: root.loading
        spacing: Theme.spacingRoomy
        Spinner { anchors.horizontalCenter: parent.horizontalCenter }
        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            width: implicitWidth
            source: "درحال بارگذاری..."
            color: Theme.previewText
        }
    }

    GenericFilePreview {
        anchors.fill: parent
        visible: !root.loading && !root.hasPlayer
        entry: root.entry
    }

    Item {
        id: frame
        objectName: root.isAudio ? "audioBox" : "videoSquare"
        visible: root.hasPlayer
        anchors.centerIn: parent
        width: root.isAudio ? Math.min(root.width, 640) : Math.min(root.width, root.height)
        height: root.isAudio ? 200 : width

        VideoOutput {
            id: videoOutput
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: controls.top
            visible: !root.isAudio
            fillMode: VideoOutput.PreserveAspectFit
            TapHandler { onTapped: root.togglePlay() }
        }
        MaterialIcon {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -controls.height / 2
            visible: root.isAudio
            name: "music_note"
            size: 64
            color: Theme.previewText
        }

        RowLayout {
            id: controls
            objectName: "playerControls"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingSmall
            height: 48
            spacing: Theme.spacingSmall
            // Media controls read left to right in every language.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true

            IconButton {
                objectName: "playPauseButton"
                iconName: player.playbackState === MediaPlayer.PlayingState ? "pause" : "play_arrow"
                color: Theme.previewText
                tooltip: player.playbackState === MediaPlayer.PlayingState ? "توقف" : "پخش"
                onClicked: root.togglePlay()
            }
            Text {
                text: root._time(player.position)
                color: Theme.previewText
                font.pixelSize: 12
                font.family: Theme.fontFamily
            }
            Slider {
                objectName: "positionSlider"
                Layout.fillWidth: true
                from: 0
                to: Math.max(1, player.duration)
                value: player.position
                enabled: player.seekable
                Accessible.name: App.trans("موقعیت پخش")
                onMoved: player.position = value
            }
            Text {
                text: root._time(player.duration)
                color: Theme.previewText
                font.pixelSize: 12
                font.family: Theme.fontFamily
            }
            MaterialIcon {
                name: audio.volume === 0 ? "volume_off" : "volume_up"
                color: Theme.previewText
                size: Theme.iconSizeSmall
            }
            Slider {
                id: volumeSlider
                objectName: "volumeSlider"
                Layout.preferredWidth: 90
                from: 0
                to: 1
                value: 1
                Accessible.name: App.trans("صدا")
            }
        }
    }
}
