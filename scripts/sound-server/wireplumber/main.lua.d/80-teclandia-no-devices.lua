-- The tests' private PipeWire must never open the machine's sound cards or cameras, which belong
-- to the desktop's own server.
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
