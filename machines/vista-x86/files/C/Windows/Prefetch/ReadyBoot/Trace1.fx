placeholder: Trace1.fx
